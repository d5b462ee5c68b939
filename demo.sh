#!/usr/bin/env bash
# Builds the system and runs it on the bundled demo installation (demo/).
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
rm -rf demo
build/bin/vx install demo
echo "demo installation in demo/"
