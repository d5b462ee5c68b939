#!/usr/bin/env bash
# vx solve against glpsol --simplex on every Netlib model of data/netlib: the
# whole process each time, RUNS runs of each (the fastest counts, so that a
# busy machine disturbs the figures least), the ratio per model and the
# geometric mean of the ratios. Then, for one run of each model: the time of
# every program of the chain (from the moments the programs start, traced
# with strace when it is installed), the optimizer's iterations and its time
# per iteration, and (with perf, when it is installed and allowed) the share
# of the optimizer's time spent in the matrix store.
#
#   bash bench/solve.sh [RUNS] [--dual]      (default 7 runs, the primal method)
#
# Needs a built tree (build/bin/vx). vx solve makes its installations where it
# always does (TMPDIR, else /dev/shm). This is a benchmark: nothing in it is a test.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
method=()
[[ "${2:-}" == "--dual" ]] && method=(--dual)
vx=build/bin/vx
[[ -x $vx ]] || { echo "bench/solve.sh: build first (cmake -S . -B build && cmake --build build)" >&2; exit 1; }
have_glpsol=0; command -v glpsol >/dev/null && have_glpsol=1
have_strace=0; command -v strace >/dev/null && have_strace=1
have_perf=0; command -v perf >/dev/null && perf stat -e task-clock true >/dev/null 2>&1 && have_perf=1
work=$(mktemp -d "${TMPDIR:-/tmp}/vx-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# The fastest of $runs runs of a command, in milliseconds.
fastest() {
    python3 - "$runs" "$@" <<'EOF'
import subprocess, sys, time
runs = int(sys.argv[1]); cmd = sys.argv[2:]
best = None
for _ in range(runs):
    t = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    t = (time.perf_counter() - t) * 1000
    best = t if best is None or t < best else best
print("%.2f" % best)
EOF
}

echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores; $(uname -sr)"
echo "vx solve ${method[*]:-(primal)} against glpsol --simplex, fastest of $runs runs, whole process, milliseconds"
echo
printf "%-10s %10s %10s %8s\n" model "vx solve" glpsol ratio
ratios=()
glpsol_times=()
for m in data/netlib/*.mps; do
    name=$(basename "$m" .mps)
    t_vx=$(fastest "$vx" solve "$m" "${method[@]}")
    if (( have_glpsol )); then
        t_glp=$(fastest glpsol --simplex --mps "$m" -o "$work/glpsol.out")
        ratio=$(python3 -c "print('%.2f' % ($t_vx / $t_glp))")
        ratios+=("$ratio")
        glpsol_times+=("$t_glp")
    else
        t_glp="-"; ratio="-"
    fi
    printf "%-10s %10s %10s %8s\n" "$name" "$t_vx" "$t_glp" "$ratio"
done
if (( ${#ratios[@]} > 0 )); then
    python3 -c "import math,sys; r=[float(x) for x in sys.argv[1:]]; print('%-10s %30s' % ('geomean', '%.2f' % math.exp(sum(map(math.log, r)) / len(r))))" "${ratios[@]}"
fi

# The floor of the chain: its four program images started one after another
# with nothing to do (vx naming its version; VX-GEN, VX-OPT and VX-PS4 without
# a hand-off, which end at once), against glpsol's geometric mean above.
echo
idle=$(mktemp -d "$work/idle-XXXXXX")
t_starts=0
printf "program starts with nothing to do, fastest of %s runs, ms:" "$runs"
for p in vx VX-GEN VX-OPT VX-PS4; do
    if [[ $p == vx ]]; then t=$(cd "$idle" && fastest "$OLDPWD/$vx" --version)
    else t=$(cd "$idle" && fastest "$OLDPWD/build/bin/$p"); fi
    printf " %s %s" "$p" "$t"
    t_starts=$(python3 -c "print('%.2f' % ($t_starts + $t))")
done
echo "; together $t_starts"
if (( ${#glpsol_times[@]} > 0 )); then
    python3 -c "
import math, sys
g = [float(x) for x in sys.argv[2:]]
mean = math.exp(sum(map(math.log, g)) / len(g))
print('glpsol geometric mean %.2f ms: the starts alone are %.2f of it' % (mean, float(sys.argv[1]) / mean))" "$t_starts" "${glpsol_times[@]}"
fi

echo
echo "one run of each model: the programs of the chain (ms from the start of vx), the optimizer's iterations"
printf "%-10s %8s %8s %8s %8s %8s %6s %10s %8s\n" model "vx+imp" VX-GEN VX-OPT VX-PS4 "vx end" iter "ms/iter" "store"
# The store's routines, for the perf share below: those named matrix_..., and
# those that take the store (its name is in their parameters, which perf
# leaves out). The same for every model: listed once.
if (( have_perf )); then
    nm -C build/bin/VX-OPT 2>/dev/null | grep -E 'vx::matrix_|matrix_store::' |
        sed -E 's/^[0-9a-f]+ [A-Za-z] //; s/\(anonymous namespace\)/ANON/g; s/\(.*//; s/ANON/(anonymous namespace)/g' |
        sort -u > "$work/store_routines"
fi
for m in data/netlib/*.mps; do
    name=$(basename "$m" .mps)
    iterations=$( ("$vx" solve "$m" "${method[@]}" --json || true) | python3 -c "import json,sys; print(json.load(sys.stdin).get('iterations', 0))")
    times="-"
    if (( have_strace )); then
        strace -f --seccomp-bpf -ttt -e trace=execve,exit_group -o "$work/trace" "$vx" solve "$m" "${method[@]}" >/dev/null || true
        times=$(python3 - "$work/trace" <<'EOF'
import re, sys
starts = {}; ends = []
first = None
for line in open(sys.argv[1]):
    parts = line.split()
    if len(parts) < 3: continue
    t = float(parts[1])
    if first is None: first = t
    m = re.search(r'execve\("[^"]*/([^"/]+)"', line)
    if m and line.rstrip().endswith("= 0"): starts[m.group(1)] = t
    if "+++ exited" in line: ends.append(t)
def ms(a, b): return "%.1f" % ((b - a) * 1000)
g, o, p = starts.get("VX-GEN"), starts.get("VX-OPT"), starts.get("VX-PS4")
chain_end = min(ends) if ends else None
if g and o and p and chain_end:
    print(ms(first, g), ms(g, o), ms(o, p), ms(p, chain_end), ms(chain_end, max(ends)))
else:
    print("- - - - -")
EOF
)
    fi
    read -r t_imp t_gen t_opt t_ps4 t_end _ <<<"$times - - - - -"
    per_iter="-"
    if [[ $t_opt != "-" && $iterations -gt 0 ]]; then per_iter=$(python3 -c "print('%.3f' % ($t_opt / $iterations))"); fi
    share="-"
    if (( have_perf )); then
        perf record -q -F 20000 -o "$work/perf.data" -- "$vx" solve "$m" "${method[@]}" >/dev/null 2>&1 || true
        share=$(perf report -q -i "$work/perf.data" --comm VX-OPT --no-children --sort sym --stdio 2>/dev/null |
                python3 -c "
import sys
names = set(open(sys.argv[1]).read().split(chr(10))) - {''}
total = store = 0.0
for line in sys.stdin:
    p = line.split()
    if not p or not p[0].endswith('%'): continue
    v = float(p[0].rstrip('%')); total += v
    sym = line.split('] ', 1)[-1].strip()
    if sym in names or 'matrix_' in sym: store += v
print('%.0f%%' % (100 * store / total) if total else '-')" "$work/store_routines" 2>/dev/null || echo "-")
    fi
    printf "%-10s %8s %8s %8s %8s %8s %6s %10s %8s\n" "$name" "$t_imp" "$t_gen" "$t_opt" "$t_ps4" "$t_end" "$iterations" "$per_iter" "$share"
done
echo
echo "vx+imp: vx starts, reads and imports the model, makes the installation, prepares the run record;"
echo "vx end: vx reads the outcome and removes the installation; store: share of VX-OPT's samples in the matrix store's"
echo "routines (its element reads are inline in the optimizer and count as the optimizer's)"
