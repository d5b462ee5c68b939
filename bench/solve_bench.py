#!/usr/bin/env python3
"""vx solve against glpsol --simplex, the whole process each time, and where
vx's time goes, program by program and phase by phase. Run by bench/solve.sh
(its head says how); a benchmark, nothing in it is a test.

Models: the largest Netlib models of data/netlib that the system holds, and
a scaling family of seeded random product-mix models (k products, k
resources, a share of the coefficients nonzero), 10 x 10 up to the largest
that the system's tables and matrix store hold with both starts.

Timing: RUNS runs of each model, vx solve and glpsol alternating, the whole
process each time; the fastest counts (a busy machine disturbs it least),
the median is shown beside it. Each vx run carries VX_PHASES (the phase clock
of platform/phase_clock.h, off in every other run): its lines give the time
of every program's phases, from the run that was fastest. No strace: the
chain pays its starts as it always does.
"""
import json
import math
import os
import random
import re
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The largest Netlib models of data/netlib that fit the system (boeing2 the
# largest), smallest first.
NETLIB = ["afiro", "sc50b", "sc50a", "kb2", "adlittle", "blend", "sc105", "share2b", "recipe", "boeing2"]

# The scaling family: k x k product-mix models, `DENSITY` of the coefficients
# nonzero. A size is kept when vx solves it with both starts (the tables and
# the store hold it), the largest such is the family's end.
FAMILY_SIZES = [10, 20, 30, 40, 60, 80, 100, 120, 140, 160, 180, 200]
DENSITY = 0.3
SEED = 20261231

# Phase groups: (program, mark) -> group. A phase takes the time from the
# line before its own; a program's start (exec, loading, its hand-off read)
# the time from the previous program's exec line.
GEN_READ = {"read_data_file", "check_data", "load_master_matrix"}
GEN_REPORT = {"open_report", "write_active_matrix", "write_report", "show_report"}
OPT_LOAD = {"end_unless_started_by_dispatcher", "start_optimizer_services", "set_fixed_values",
            "open_matrix_store", "open_solution_file", "derive_run_flags", "choose_objective"}
GROUPS = [
    ("vx", ["read", "import", "install", "session", "end"]),
    ("VX-GEN", ["start", "read", "sort", "tableau+files", "report"]),
    ("VX-OPT", ["start", "load", "prepare", "phase 1", "phase 2", "write-back", "report"]),
    ("VX-PS4", ["start", "list"]),
]


def group_of(program, mark):
    if program == "vx":
        return ("vx", {"read": "read", "import": "import", "install": "install"}.get(mark, "end"))
    if program == "VX-STR":
        return ("vx", "session")
    if mark in ("start", "handoff"):
        return (program, "start")
    if program == "VX-GEN":
        if mark in GEN_READ:
            return (program, "read")
        if mark == "sort_names":
            return (program, "sort")
        if mark in GEN_REPORT:
            return (program, "report")
        return (program, "tableau+files")
    if program == "VX-OPT":
        if mark in OPT_LOAD:
            return (program, "load")
        if mark in ("prepare_tableau", "open_trace"):
            return (program, "prepare")
        if mark in ("transform_bounds", "canonical_form", "phase_1"):
            return (program, "phase 1")
        if mark in ("phase_2", "dual"):
            return (program, "phase 2")
        if mark in ("check_plan", "solve"):
            return (program, "write-back")
        return (program, "report")
    return ("VX-PS4", "list")


def phase_times(lines, whole_ms):
    """The milliseconds of every group from one run's phase clock lines; vx's
    own start and exit (outside its first and last line) go to vx's end."""
    times = {}
    marks = []
    for line in lines:
        p = line.split()
        if len(p) == 3:
            marks.append((p[0], p[1], float(p[2])))
    for (_, _, t0), (prog, mark, t1) in zip(marks, marks[1:]):
        g = group_of(prog, mark)
        times[g] = times.get(g, 0.0) + (t1 - t0) * 1000
    if marks:
        inside = (marks[-1][2] - marks[0][2]) * 1000
        times[("vx", "end")] = times.get(("vx", "end"), 0.0) + max(0.0, whole_ms - inside)
    return times


def product_mix(k, seed):
    """k products, k resources: max c x, A x <= b, x >= 0, written as the
    minimum of -c x (both solvers read it alike). Coefficients 1 to 9 with
    one decimal, every row and column holding at least one."""
    rng = random.Random(seed * 1000 + k)
    a = [[0.0] * k for _ in range(k)]
    for i in range(k):
        for j in range(k):
            if rng.random() < DENSITY:
                a[i][j] = rng.randint(10, 90) / 10
        if not any(a[i]):
            a[i][rng.randrange(k)] = rng.randint(10, 90) / 10
    for j in range(k):
        if not any(a[i][j] for i in range(k)):
            a[rng.randrange(k)][j] = rng.randint(10, 90) / 10
    b = [rng.randint(100, 1000) for _ in range(k)]
    c = [rng.randint(1, 50) for _ in range(k)]
    def field(name, row, value):  # fixed form: the columns 5, 15 and 25
        return "    %-8s  %-8s  %12s" % (name, row, "%g" % value)
    out = ["NAME          PMIX%d" % k, "ROWS", " N  PROFIT"]
    out += [" L  R%d" % i for i in range(k)]
    out.append("COLUMNS")
    for j in range(k):
        out.append(field("X%d" % j, "PROFIT", -c[j]))
        for i in range(k):
            if a[i][j]:
                out.append(field("X%d" % j, "R%d" % i, a[i][j]))
    out.append("RHS")
    out += [field("RHS", "R%d" % i, b[i]) for i in range(k)]
    out.append("ENDATA")
    return "\n".join(out) + "\n", sum(1 for row in a for v in row if v)


def mps_size(path):
    """Rows (without the objective), columns and nonzeros of an MPS file."""
    rows = 0
    columns = set()
    nonzeros = 0
    section = ""
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("*"):
                continue
            if not line[0].isspace():
                section = line.split()[0]
                continue
            p = line.split()
            if section == "ROWS" and p[0] != "N":
                rows += 1
            elif section == "COLUMNS" and "MARKER" not in line:
                columns.add(p[0])
                nonzeros += (len(p) - 1) // 2
    return rows, len(columns), nonzeros


class Bench:
    def __init__(self, build, runs, extra, work):
        self.vx = os.path.join(build, "bin", "vx")
        self.runs = runs
        self.extra = extra
        self.work = work
        self.glpsol = "/usr/bin/glpsol" if os.path.exists("/usr/bin/glpsol") else None
        usage = subprocess.run([self.vx, "solve", "--help"], capture_output=True, text=True).stdout
        self.starts = ["slack", "artificial"] if "--start" in usage else [None]  # a build of one start

    def vx_json(self, model, extra=None):
        r = subprocess.run([self.vx, "solve", model, "--json"] + (self.extra if extra is None else extra),
                           capture_output=True, text=True)
        try:
            return json.loads(r.stdout)
        except ValueError:
            return {"status": "no output", "message": r.stderr.strip()[-200:]}

    def glpsol_iterations(self, model):
        out = os.path.join(self.work, "glpsol.out")
        r = subprocess.run([self.glpsol, "--simplex", "--mps", model, "-o", out], capture_output=True, text=True)
        its = [int(m.group(1)) for m in re.finditer(r"^[ *]\s*(\d+):", r.stdout, re.M)]
        return max(its) if its else 0

    def timed(self, model):
        """RUNS runs alternating: vx times, glpsol times, vx phase groups of
        the fastest vx run."""
        clock = os.path.join(self.work, "phases")
        env = dict(os.environ, VX_PHASES=clock)
        vx_times, glp_times, phases = [], [], []
        out = os.path.join(self.work, "glpsol.out")
        for _ in range(self.runs):
            if os.path.exists(clock):
                os.remove(clock)
            t = time.perf_counter()
            subprocess.run([self.vx, "solve", model] + self.extra, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, env=env)
            ms = (time.perf_counter() - t) * 1000
            vx_times.append(ms)
            lines = []
            if os.path.exists(clock):  # a build without the phase clock leaves none
                with open(clock) as f:
                    lines = f.read().splitlines()
            phases.append(phase_times(lines, ms))
            if self.glpsol:
                t = time.perf_counter()
                subprocess.run([self.glpsol, "--simplex", "--mps", model, "-o", out], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                glp_times.append((time.perf_counter() - t) * 1000)
        fastest = min(range(len(vx_times)), key=lambda k: vx_times[k])
        return vx_times, glp_times, phases[fastest]


def geomean(values):
    values = [v for v in values if v > 0]
    return math.exp(sum(map(math.log, values)) / len(values)) if values else float("nan")


def loadavg():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    args = sys.argv[1:]
    runs, build, extra, plot = 7, os.path.join(ROOT, "build"), [], os.path.join(ROOT, "bench", "solve_scaling.png")
    k = 0
    while k < len(args):
        a = args[k]
        if a == "--dual":
            extra.append("--dual")
        elif a in ("--start", "--chain"):
            k += 1
            extra += [a, args[k]]
        elif a == "--build":
            k += 1
            build = args[k]
        elif a == "--plot":
            k += 1
            plot = args[k]
        elif a.isdigit():
            runs = int(a)
        else:
            sys.exit("usage: bench/solve.sh [RUNS] [--dual] [--start slack|artificial] [--chain process|exec] [--build DIR] [--plot FILE]")
        k += 1
    if not os.access(os.path.join(build, "bin", "vx"), os.X_OK):
        sys.exit("bench/solve.sh: build first (cmake -S . -B build -DVX_BENCH=ON && cmake --build build)")

    work = tempfile.mkdtemp(prefix="vx-bench-")
    bench = Bench(build, runs, extra, work)
    cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
    print("machine: %s, %d cores; %s" % (cpu, os.cpu_count(), " ".join(os.uname()[i] for i in (0, 2))))
    print("load average at the start: %s" % loadavg())
    own_start = "(primal, slack start)" if bench.starts != [None] else "(primal, the suite's own start)"
    print("vx solve %s against glpsol --simplex: %d runs each, alternating, whole process; ms (fastest, median)"
          % (" ".join(extra) or own_start, runs))

    models = [("netlib", n, os.path.join(ROOT, "data", "netlib", n + ".mps")) for n in NETLIB]
    for size in FAMILY_SIZES:
        path = os.path.join(work, "pmix%d.mps" % size)
        with open(path, "w") as f:
            f.write(product_mix(size, SEED)[0])
        # a size the system holds with both starts belongs to the family
        answers = [bench.vx_json(path, ["--start", s] if s else []) for s in bench.starts]
        if any(a.get("status") != "optimal" for a in answers):
            why = next(a for a in answers if a.get("status") != "optimal")
            print("pmix%d: beyond the system's limits (%s: %s); the family ends at the size before"
                  % (size, why.get("status"), why.get("message", "")[:100]))
            break
        models.append(("family", "pmix%d" % size, path))

    results = []
    for kind, name, path in models:
        rows, cols, nz = mps_size(path)
        answer = bench.vx_json(path)
        vx_t, glp_t, phases = bench.timed(path)
        glp_it = bench.glpsol_iterations(path) if bench.glpsol else 0
        results.append(dict(kind=kind, name=name, rows=rows, cols=cols, nz=nz, status=answer.get("status"),
                            vx_it=answer.get("iterations", 0), glp_it=glp_it, vx=vx_t, glp=glp_t, phases=phases))

    print()
    print("%-9s %5s %5s %6s %9s %9s %9s %9s %6s %6s %6s %9s %9s" %
          ("model", "rows", "cols", "nonz", "vx", "vx med", "glpsol", "glp med", "ratio", "vx it", "glp it",
           "vx us/it", "glp us/it"))
    for r in results:
        vx_best, glp_best = min(r["vx"]), (min(r["glp"]) if r["glp"] else float("nan"))
        solve_ms = r["phases"].get(("VX-OPT", "phase 1"), 0) + r["phases"].get(("VX-OPT", "phase 2"), 0)
        r["ratio"] = vx_best / glp_best
        print("%-9s %5d %5d %6d %9.2f %9.2f %9.2f %9.2f %6.2f %6d %6d %9.1f %9.1f" %
              (r["name"], r["rows"], r["cols"], r["nz"], vx_best, statistics.median(r["vx"]), glp_best,
               statistics.median(r["glp"]) if r["glp"] else float("nan"), r["ratio"], r["vx_it"], r["glp_it"],
               1000 * solve_ms / max(1, r["vx_it"]), 1000 * glp_best / max(1, r["glp_it"])))
        if r["status"] != "optimal":
            print("          (vx solve: %s)" % r["status"])
    for kind in ("netlib", "family"):
        ratios = [r["ratio"] for r in results if r["kind"] == kind]
        if ratios:
            print("geometric mean of the ratios, %-7s %d models: %.2f" % (kind, len(ratios), geomean(ratios)))
    print("geometric mean of the ratios, all     %d models: %.2f" % (len(results), geomean([r["ratio"] for r in results])))
    print("vx us/it: VX-OPT's phase 1 and phase 2 over vx's iterations; glp us/it: glpsol's whole process over its own")

    print()
    print("where vx's time goes, the fastest run of each model, ms")
    for program, groups in GROUPS:
        print("%-9s %s" % (program, " ".join("%13s" % g for g in groups)) + "%9s" % "total")
        for r in results:
            values = [r["phases"].get((program, g), 0.0) for g in groups]
            print("%-9s %s%9.2f" % (r["name"], " ".join("%13.2f" % v for v in values), sum(values)))
        print()
    print("vx read/import/install: the model read, imported, its installation made; session: the child's run record,")
    print("VX.DTA and VX.NAM; end: the chain's last exit seen, the folder removed, the outcome printed, and vx's own")
    print("start and exit. A program's start: from the previous program's exec to its hand-off read. VX-GEN read:")
    print("VX.DTA and its checks; report: VX.SC4 and VX.MTC; tableau+files: the rest (plan files, VX.MAT, screens,")
    print("the hand-over). VX-OPT load: steps 1 to 7; phase 1: the bound shift, the canonical form, phase 1;")
    print("write-back: the check and VX.DTA's records; report: VX.MAT deleted, VX.SC3, the hand-over.")

    family = [r for r in results if r["kind"] == "family"]
    if family and subprocess.run(["sh", "-c", "command -v gnuplot"], capture_output=True).returncode == 0:
        data = os.path.join(work, "scaling.dat")
        with open(data, "w") as f:
            for r in family:
                f.write("%d %d %.3f %.3f\n" % (r["rows"], r["nz"], min(r["vx"]), min(r["glp"])))
        script = """set terminal pngcairo size 800,500 noenhanced
set output '%s'
set title 'vx solve and glpsol --simplex on k x k product-mix models (%d%% nonzero), fastest of %d runs'
set xlabel 'k (products = resources)'
set ylabel 'whole process, ms'
set logscale y
set key left top
set grid
plot '%s' using 1:3 with linespoints title 'vx solve %s', '' using 1:4 with linespoints title 'glpsol --simplex'
""" % (plot, int(DENSITY * 100), runs, data, " ".join(extra) or "(slack start)")
        g = subprocess.run(["gnuplot"], input=script, text=True, capture_output=True)
        if g.returncode != 0 and "pngcairo" in g.stderr:
            g = subprocess.run(["gnuplot"], input=script.replace("pngcairo", "png"), text=True, capture_output=True)
        print("plot: %s%s" % (plot, "" if g.returncode == 0 else " not made: " + g.stderr.strip()))
    print("load average at the end: %s" % loadavg())
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
