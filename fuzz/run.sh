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

bash "$here/make-seeds.sh" "$build/tools/make-mission" "$seeds"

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

# The inputs that once found something, when there are any.
regressions=()
if [ -d "$here/regressions" ]; then
    regressions=("$here/regressions")
fi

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
    "$corpus" "$seeds" "${regressions[@]}"
echo "fuzzing found nothing in $seconds s"
