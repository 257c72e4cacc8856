#!/usr/bin/env bash
# Runs many missions through the shipped Windows program and through the program built for this
# machine, and compares everything each run leaves: the console bytes on standard output and
# standard error, the exit status, the mission (unchanged), the repaired copy and the picture.
# Any difference fails, and the mission and both runs' files are kept.
#
#   compare-programs.sh NATIVE_BUILD WINDOWS_PROGRAM
#
# Run by scripts/test-windows.sh once wine is set up (WINE_RUN, scripts/wine-setup.sh). The
# missions are the fuzzing corpus (fuzz/corpus-run/, what `make test`'s fuzz run kept, and the
# fuzzing seeds when a fuzz build holds them) and COMPARE_COUNT missions that make-mission
# makes at random from the numbers COMPARE_SEED, COMPARE_SEED + 1, ... (a new COMPARE_SEED each
# run unless it is given; the output names it, so a run can be repeated).
set -euo pipefail
native=$(realpath "$1")
exe=$(realpath "$2")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-2}
count=${COMPARE_COUNT:-200}
seed=${COMPARE_SEED:-$(((RANDOM << 15) | RANDOM))}
# A run takes well under a second natively and about a second under emulation.
RUN_TIMEOUT=${RUN_TIMEOUT:-30}
: "${WINE_RUN:?WINE_RUN is not set: source scripts/wine-setup.sh and call wine_setup first}"

kept=$(dirname "$exe")/compare-differences
rm -rf "$kept"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/missions"

started=$SECONDS
corpus=0
for file in "$root"/fuzz/corpus-run/* "$root"/build-fuzz/fuzz-seeds/*; do
    [ -f "$file" ] || continue
    corpus=$((corpus + 1))
    cp "$file" "$work/missions/corpus-$corpus-$(basename "$file")"
done
for ((i = 0; i < count; i++)); do
    "$native/tools/make-mission" --random $((seed + i)) "$work/missions/random-$((seed + i))"
done

# One mission: each program in a folder of its own, on the mission given by the same bare
# name, with an empty standard input (a failure's closing wait ends at once).
compare_one() {
    local mission=$1 name side
    name=$(basename "$mission")
    for side in linux windows; do
        mkdir -p "$work/runs/$name/$side"
        cp "$mission" "$work/runs/$name/$side/m.dat"
    done
    (cd "$work/runs/$name/linux" && status=0 &&
        timeout "$RUN_TIMEOUT" "$native/missionfix" m.dat </dev/null >stdout 2>stderr || status=$? &&
        echo "$status" >status)
    # shellcheck disable=SC2086 # WINE_RUN is words
    (cd "$work/runs/$name/windows" && status=0 &&
        timeout "$RUN_TIMEOUT" $WINE_RUN "$exe" m.dat </dev/null >stdout 2>stderr || status=$? &&
        echo "$status" >status)
    local difference=""
    cmp -s "$mission" "$work/runs/$name/windows/m.dat" || difference="the Windows program changed the mission"
    cmp -s "$mission" "$work/runs/$name/linux/m.dat" || difference="the Linux program changed the mission"
    local file
    for file in status stdout stderr m.dat._at m.dat.bmp; do
        [ -n "$difference" ] && break
        if [ -e "$work/runs/$name/linux/$file" ] && [ ! -e "$work/runs/$name/windows/$file" ]; then
            difference="only the Linux program wrote $file"
        elif [ ! -e "$work/runs/$name/linux/$file" ] && [ -e "$work/runs/$name/windows/$file" ]; then
            difference="only the Windows program wrote $file"
        elif [ -e "$work/runs/$name/linux/$file" ] &&
            ! cmp -s "$work/runs/$name/linux/$file" "$work/runs/$name/windows/$file"; then
            difference="$(cd "$work/runs/$name" && cmp "linux/$file" "windows/$file" 2>&1 | head -1)"
        fi
    done
    if [ -n "$difference" ]; then
        mkdir -p "$kept"
        cp "$mission" "$kept/$name"
        mv "$work/runs/$name" "$kept/$name.runs"
        echo "DIFFERENT: $name: $difference (kept in $kept)" >&2
        return 1
    fi
    rm -rf "$work/runs/$name"
}
export -f compare_one
export work native exe kept RUN_TIMEOUT WINE_RUN

total=$(find "$work/missions" -type f | wc -l)
echo "comparing $total missions ($corpus from the fuzzing corpus, $count made at random from" \
    "$seed on) on $exe and $native/missionfix"
status=0
find "$work/missions" -type f -print0 | sort -z |
    xargs -0 -n 1 -P "$jobs" bash -c 'compare_one "$1"' _ || status=$?
if [ "$status" -ne 0 ]; then
    echo "compare-programs: the programs differ on missions kept in $kept" \
        "(COMPARE_SEED=$seed repeats the run)" >&2
    exit 1
fi
echo "compared $total missions in $((SECONDS - started)) s: the same console, status and files"
