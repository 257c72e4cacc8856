#!/usr/bin/env bash
# The fuzzing seeds: missions of every form that make-mission makes, and the cases at the
# edges of the streamed text scan. The fuzzer starts from them, and the browser page's tests
# compare the page with the program on them.
#
#   fuzz/make-seeds.sh MAKE_MISSION FOLDER
set -euo pipefail
make_mission=$1
seeds=$2
mkdir -p "$seeds"

"$make_mission" "$seeds/editor.dat"
"$make_mission" --fixed "$seeds/fixed.dat"
"$make_mission" --empty-chunks "$seeds/editor-empty-chunks.dat"
"$make_mission" --fixed --empty-chunks "$seeds/fixed-empty-chunks.dat"
"$make_mission" --text 'Turn=100Turn=1000 Turn=10' --trailing 64 "$seeds/editor-turns-trailing.dat"
# Text chunks longer than a piece (61440 bytes), with "Turn=100" split across the first piece
# boundary after 3 bytes, and with a zero byte just before the boundary.
dots=$(head -c 61437 /dev/zero | tr '\0' .)
"$make_mission" --text "${dots}Turn=100 Turn=1000" "$seeds/editor-turn-across-pieces.dat"
"$make_mission" --fixed --text "${dots}...Turn=100" "$seeds/fixed-zero-before-piece.dat"
printf '\0' | dd of="$seeds/fixed-zero-before-piece.dat" bs=1 seek=$((2100 + 61439)) conv=notrunc status=none
# The first chunks alone, so that short inputs reach every chunk header quickly.
head -c 200 "$seeds/editor.dat" >"$seeds/editor-head.dat"
head -c 2200 "$seeds/fixed.dat" >"$seeds/fixed-head.dat"
