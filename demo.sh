#!/usr/bin/env bash
# Builds the system, makes the demo installation in demo/ and starts it. In a
# terminal the planner drives the session. In batch (no terminal, or VX_KEYS
# set) a scripted session optimizes the demo plan's three scenarios (plan 1,
# the workshop: Alt-1 in the plan menu, then Alt-1, Alt-2 and Alt-3 in its
# session) and prints what the session showed and the last solution list.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh  # the Debian packages the build needs
# The build's progress goes to standard error: on a terminal one line that
# counts up, otherwise a line at every tenth (the highest share so far: the
# targets built side by side each count their own). Its whole output is kept in
# build/demo-build.log, and shown in part when the build fails.
progress() {
    awk -v tty="$1" '
        BEGIN { last = -10 }
        match($0, /^\[ *[0-9]+%\]/) {
            p = substr($0, RSTART + 1, RLENGTH - 2) + 0
            if (p <= last) next  # the targets built side by side count on their own
            if (tty == "1") printf "\rdemo.sh: building, %3d%% done", p > "/dev/stderr"
            else if (int(p / 10) > int(last / 10)) printf "demo.sh: building, %d%% done\n", p > "/dev/stderr"
            last = p
        }
        END { if (tty == "1") printf "\n" > "/dev/stderr" }'
}
[ -t 2 ] && tty=1 || tty=0
echo "demo.sh: configuring the build in build/ (a first build takes some minutes)" >&2
mkdir -p build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >build/demo-build.log 2>&1 ||
    { tail -n 30 build/demo-build.log >&2; echo "demo.sh: the configuration failed (build/demo-build.log)" >&2; exit 1; }
if ! cmake --build build -j "$(nproc 2>/dev/null || echo 2)" 2>&1 | tee -a build/demo-build.log | progress "$tty"; then
    grep -E "error|Error" build/demo-build.log | tail -n 20 >&2
    echo "demo.sh: the build failed; its whole output is in build/demo-build.log" >&2
    exit 1
fi
echo "demo.sh: built; the demo installation goes into demo/" >&2
build/bin/vx install demo >/dev/null
if [ -t 0 ] && [ -t 1 ] && [ -z "${VX_KEYS+set}" ]; then
    exec demo/vortaline "$@"
fi
# The outcomes of an earlier demo run are not this run's.
rm -f demo/C/VXDATA/P0001.SCN demo/C/VXDATA/P0001.SSS
VX_DISPLAY=none VX_KEYS="${VX_KEYS-ALT-1 ALT-1 ALT-2 ALT-3}" demo/vortaline "$@" >/dev/null
# A screen text as the planner reads it: without CR and the highlight bytes.
show() { tr -d '\r\010\032' < "$1" | sed 's/\xC4/-/g; s/\x10/>/g'; }
echo "== the session of plan 1 (screen 1)"
show demo/C/VX.SC1
if [ -f demo/C/VX.SC3 ]; then
    echo "== the solution of the last scenario run (screen 3)"
    show demo/C/VX.SC3
fi
