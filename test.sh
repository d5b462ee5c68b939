#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build (build/), and
# once more with AddressSanitizer and UndefinedBehaviorSanitizer (build-san/).
set -euo pipefail
cd "$(dirname "$0")"
source ./deps.sh  # the Debian packages the build needs
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DVX_SANITIZE=ON -DVX_BENCH=OFF
cmake --build build-san -j "$jobs"
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir build-san --output-on-failure -j "$jobs"
