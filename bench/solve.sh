#!/usr/bin/env bash
# vx solve against glpsol --simplex: the largest Netlib models the system
# holds and a scaling family of seeded random product-mix models (10 x 10 up
# to the largest the system holds), RUNS runs of each alternating with
# glpsol, the whole process each time; the ratio per model, the geometric
# means of the ratios, the iterations of both and the time per iteration;
# then, from the phase clock that every program of the chain writes when
# VX_PHASES names a file (off otherwise), the time of each program by phase;
# and a plot of time against size (gnuplot), bench/solve_scaling.png.
#
#   bash bench/solve.sh [RUNS] [--dual] [--start slack|artificial] [--chain process|exec] [--build DIR] [--plot FILE]
#
# Default 7 runs, the primal method, vx solve's own start (slack), build/.
# vx solve makes its installations where it always does (TMPDIR, else
# /dev/shm). This is a benchmark: nothing in it is a test.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 bench/solve_bench.py "$@"
