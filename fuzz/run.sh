#!/usr/bin/env bash
# Fuzzes the repair pass and the picture export for a bounded time.
#
#   fuzz/run.sh BUILD_FOLDER SECONDS
#
# BUILD_FOLDER holds a build made with MISSIONFIX_FUZZ=ON (mission-fuzzer, make-mission).
# Seeds are sample missions from make-mission; the inputs libFuzzer finds worth keeping go to
# fuzz/corpus-run/, so later runs start where earlier ones stopped. A finding (a crash, a
# sanitizer report, a broken promise of the target) stops the run with a non-zero status and
# leaves its input in BUILD_FOLDER/fuzz-findings/; fix it and keep the input in
# fuzz/regressions/ under a name that says what it found.
set -euo pipefail

build=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)

seeds=$build/fuzz-seeds
findings=$build/fuzz-findings
corpus=$here/corpus-run
rm -rf "$seeds"
mkdir -p "$seeds" "$findings" "$corpus"

make_mission=$build/tools/make-mission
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

# The target writes its files under TMPDIR, here a folder for this run, in memory where the
# machine has it; it goes when the run ends, also after a finding has stopped the target.
base=${TMPDIR:-/tmp}
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    base=/dev/shm
fi
work=$(mktemp -d "$base/missionfix-fuzz.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

echo "fuzzing for $seconds s (corpus $corpus, findings in $findings)"
# -max_len leaves room above the largest seed; without it libFuzzer would cut every input at
# 1 MiB, short of a whole mission, and never reach the picture.
"$build/fuzz/mission-fuzzer" \
    -max_total_time="$seconds" \
    -timeout=30 \
    -max_len=1441792 \
    -dict="$here/mission.dict" \
    -artifact_prefix="$findings/" \
    -print_final_stats=1 \
    "$corpus" "$seeds" $(ls -d "$here/regressions" 2>/dev/null)
echo "fuzzing found nothing in $seconds s"
