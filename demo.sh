#!/usr/bin/env bash
# Builds the system, makes the demo installation in demo/ and starts it. In a
# terminal the planner drives the session. In batch (no terminal, or VX_KEYS
# set) a scripted session optimizes the demo plan's three scenarios (plan 1,
# the workshop: Alt-1 in the plan menu, then Alt-1, Alt-2 and Alt-3 in its
# session) and prints what the session showed and the last solution list.
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh  # the Debian packages the build needs
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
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
