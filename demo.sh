#!/usr/bin/env bash
# Builds the system, makes the demo installation in demo/ and runs a session
# on it. In a terminal the planner drives the session; in batch (no terminal,
# or VX_KEYS set) a scripted session looks at the screens, chooses plan 1, and
# the screens it left are printed.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
build/bin/vx install demo >/dev/null
if [ -t 0 ] && [ -t 1 ] && [ -z "${VX_KEYS+set}" ]; then
    exec demo/vortaline "$@"
fi
VX_DISPLAY=none VX_KEYS="${VX_KEYS-F2 F1 ALT-1}" demo/vortaline "$@"
build/bin/vx screens demo
