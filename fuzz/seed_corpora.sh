#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets (fuzz/corpus/<target>/) from the
# files a real installation and a session on it write: `vx install`, then a
# headless session (keyboard layout, back, plan 1) whose hand-off to the
# session program is caught on its way. The swap file is written by hand
# from its record layout (common/swap.h), as no program of the build writes
# one on its own yet.
#
#   bash fuzz/seed_corpora.sh [BUILD_DIR]      (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="$(realpath "${1:-build}")/bin"
corpus=fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$bin/vx" install "$work/inst" >/dev/null
c="$work/inst/C"
# A session program of our own in the installation folder (found first)
# keeps the hand-off file it is given.
cat >"$work/inst/VX-STR" <<SH
#!/bin/sh
cp "\$VX_HANDOFF" "$work/handoff-menu.hnd"
SH
chmod +x "$work/inst/VX-STR"
(cd "$work/inst" && VX_DRIVE_C="$c" VX_DISPLAY=none VX_SOUND=off VX_KEYS='F2 F1 ALT-1' "$bin/VX-MENU" </dev/null >/dev/null 2>&1)

seed() {  # seed TARGET NAME FILE
    mkdir -p "$corpus/$1"
    cp "$3" "$corpus/$1/$2"
}
with_byte() {  # with_byte TARGET NAME BYTE FILE: the file after one leading byte
    mkdir -p "$corpus/$1"
    { printf "\\x$3"; cat "$4"; } >"$corpus/$1/$2"
}

seed fuzz_environment installed.con "$work/inst/VX-ENV.CON"
"$bin/vx" install "$work/mono" --mono --screens 4 --objective-mode 2 --trace-flags 2 >/dev/null
seed fuzz_environment mono-max.con "$work/mono/VX-ENV.CON"
seed fuzz_plan_table installed "$c/VXDATA/VX-TBL"
seed fuzz_sysm installed "$c/#SYSM"
seed fuzz_tune_file installed "$c/#TUNE"
seed fuzz_service_image colour "$c/VXSVC.IMG"
seed fuzz_service_image mono-4 "$work/mono/C/VXSVC.IMG"
seed fuzz_screen_state after-session "$c/VXSCREEN.DAT"
seed fuzz_screen_state fresh "$work/mono/C/VXSCREEN.DAT"
seed fuzz_session plan1 "$c/VXDATA/P0001.SSS"
seed fuzz_handoff menu-to-session "$work/handoff-menu.hnd"
# The list reader over the list files of the installation, items in two orders.
with_byte fuzz_listfile sysm-integers-text 3f "$c/#SYSM"      # int, int, text, int...
with_byte fuzz_listfile session-mixed 3c "$c/VXDATA/P0001.SSS" # int, int, text, text
with_byte fuzz_listfile session-reals 39 "$c/VXDATA/P0001.SSS" # double, single, text, ...
# Texts the screens show, each from a line.
with_byte fuzz_file_view keyboard 00 "$c/#KEYBD"
with_byte fuzz_file_view menu-text 05 "$c/VX.ATB"
with_byte fuzz_file_view tutorial 01 "$c/VXSYS/TUT-KEYS"
# The tunes of the tune file and the key scripts of the README.
mkdir -p "$corpus/fuzz_music" "$corpus/fuzz_key_script"
printf 'MBL16T155' >"$corpus/fuzz_music/prefix"
n=0
while IFS= read -r tune && [ $n -lt 4 ]; do
    n=$((n + 1))
    printf '%s' "$tune" >"$corpus/fuzz_music/tune-$n"
done <data/tunes.txt
printf 'F2 F1 ALT-1' >"$corpus/fuzz_key_script/demo"
printf 'ALT-H ALT-3 ALT-H ALT-1' >"$corpus/fuzz_key_script/tutorials"
printf 'ENTER "a \\"quoted\\" text\\\\" ESC PGDN alt-z f10' >"$corpus/fuzz_key_script/typed"

# A whole run of plan 1 (the workshop), scenario 1 then 2: the generator's
# and the optimizer's files; then the hand-over to the generator caught, for
# scenario 1 on a fresh installation and for scenario 2 over the master plan.
run_session() {  # run_session DIR KEYS
    (cd "$1" && VX_DRIVE_C="$1/C" VX_DISPLAY=none VX_SOUND=off VX_KEYS="$2" "$bin/vortaline" </dev/null >/dev/null 2>&1)
}
catch_generator() {  # catch_generator DIR NAME: a VX-GEN of our own keeps what it is given
    cat >"$1/VX-GEN" <<SH
#!/bin/sh
cp "\$VX_HANDOFF" "$work/$2.hnd"
cp "$1/C/VX.DTA" "$work/$2.dta"
SH
    chmod +x "$1/VX-GEN"
}
"$bin/vx" install "$work/run" >/dev/null
run_session "$work/run" 'ALT-1 ALT-1'
r="$work/run/C"
cp "$r/VXDATA/P0001-01.ML" "$r/VXDATA/P0001-01.MT" "$r/VX.DTA" "$work/"
catch_generator "$work/run" scenario2
run_session "$work/run" 'ALT-1 ALT-2'
"$bin/vx" install "$work/fresh" >/dev/null
catch_generator "$work/fresh" scenario1
run_session "$work/fresh" 'ALT-1 ALT-1'
pack() {  # pack OUT PART...: each part as a 4-byte length and its bytes (fuzz_parts)
    python3 - "$@" <<'PY'
import struct, sys
out = open(sys.argv[1], 'wb')
for p in sys.argv[2:]:
    b = open(p, 'rb').read() if p != '-' else b''
    out.write(struct.pack('<I', len(b)) + b)
PY
}
mkdir -p "$corpus/fuzz_generator"
pack "$corpus/fuzz_generator/scenario1" "$work/scenario1.hnd" "$work/scenario1.dta" - -
pack "$corpus/fuzz_generator/scenario2-over-master" "$work/scenario2.hnd" "$work/scenario2.dta" \
    "$work/P0001-01.ML" "$work/P0001-01.MT"
seed fuzz_solution_records after-optimizer "$work/VX.DTA"
seed fuzz_native_plan workshop data/plans/P0001.DBS
seed fuzz_native_plan scenario-2 data/plans/P0001-02.DTA
seed fuzz_native_plan scenario-3 data/plans/P0001-03.DTA
seed fuzz_mps afiro-fixed data/netlib/afiro.mps
seed fuzz_mps bakery data/plans/P0002.DBS
seed fuzz_mps transfer data/plans/P0003.DBS
gzip -9nc data/netlib/afiro.mps >"$corpus/fuzz_mps/afiro.gz"

# vx dump of the binary files above (the first byte chooses the format).
mkdir -p "$corpus/fuzz_dump"
with_byte fuzz_dump handoff 00 "$work/handoff-menu.hnd"
with_byte fuzz_dump service-image 02 "$c/VXSVC.IMG"
with_byte fuzz_dump environment 05 "$work/inst/VX-ENV.CON"
with_byte fuzz_dump tunes 06 "$c/#TUNE"
with_byte fuzz_dump plan-matrix 07 "$work/P0001-01.MT"
with_byte fuzz_dump active-matrix 08 "$r/VX.MTC"

# VX.SWP by its layout: records 1 and 2 (validity, screen 10's file), 3 to
# 10 (screens 1 to 8), 11 (the words), 12 on (names, a negative code ends).
python3 - "$corpus/fuzz_swap" <<'PY'
import os, struct, sys
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
def rec(word, text, width):
    return (struct.pack('<h', word) + text.ljust(width).encode()[:width]).ljust(34, b' ')[:34]
def swap(session_mode, names):
    r = rec(-1, 'C:\\VX.SC4'.ljust(64)[:32], 32) + rec(-1, ''.ljust(32), 32)
    for k in range(1, 9):
        r += rec(k * 6 if k < 3 else 0, 'C:\\#KEYBD' if k > 1 else 'C:\\VX.SC1', 30)
    words = [len(names), 0 if names else -1, 0, 0, 1, 2, session_mode, 0, 7, 0, 3]
    r += struct.pack('<11h', *words).ljust(34, b'\0')
    for i, (code, name) in enumerate(names):
        r += rec(code, name, 32)
    return r
open(os.path.join(out, 'session-names'), 'wb').write(swap(1, [(3, 'PROFIT'), (4, 'CRUDE'), (-1, 'END')]))
open(os.path.join(out, 'utility'), 'wb').write(swap(0, []))
PY

# VX.MAT by its layout (matrix/matrix_file.h): header, row table, scratch
# slot, slot 0, entries of column + 1 and an IEEE double; the fuzz target
# takes the store's shape from the header.
python3 - "$corpus/fuzz_matrix" <<'PY'
import os, struct, sys
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
def mat(rows, cols, entries):  # entries: {row: [(col, value)]}
    counts, n = [0], 0
    for r in range(rows):
        n += len(entries.get(r, []))
        counts.append(n)
    b = struct.pack('<4H', 0, rows, cols, n) + struct.pack('<%dH' % (rows + 1), *counts)
    b += bytes(10) + bytes(10)
    for r in range(rows):
        for c, v in entries.get(r, []):
            b += struct.pack('<Hd', c + 1, v)
    return b
open(os.path.join(out, 'small'), 'wb').write(mat(3, 4, {0: [(0, 1.0), (3, -2.5)], 2: [(1, 4.0)]}))
open(os.path.join(out, 'empty'), 'wb').write(mat(5, 5, {}))
dense = {r: [(c, float(r * 20 + c + 1)) for c in range(20)] for r in range(12)}
open(os.path.join(out, 'paged-240'), 'wb').write(mat(12, 20, dense))
PY
with_byte fuzz_dump swap 01 "$corpus/fuzz_swap/session-names"
with_byte fuzz_dump matrix-ieee 03 "$corpus/fuzz_matrix/small"
with_byte fuzz_dump matrix-program 04 "$corpus/fuzz_matrix/paged-240"
echo "seed corpora in $corpus"
