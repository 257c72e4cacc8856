#!/usr/bin/env bash
# The browser page's tests (make test-web): the page in Debian's headless Chromium, driven by
# puppeteer-core (web/test/), compared with the program built for this machine.
#
#   test-web.sh WEB_BUILD NATIVE_BUILD
#
# Makes the missions (the fuzzing corpus fuzz/corpus-run/, the fuzzing seeds as fuzz/run.sh
# makes them, WEB_COMPARE_COUNT missions from `make-mission --random` from a new number each
# run, WEB_COMPARE_SEED repeats one), runs NATIVE_BUILD/missionfix on each in a folder of its
# own as `missionfix NAME </dev/null` there, and hands both to web/test/page_test.mjs, which
# drops them on WEB_BUILD/missionfix.html opened from file:// and compares the result lines
# and the downloads byte for byte. Its screenshot is kept in WEB_BUILD/test-artifacts/.
set -euo pipefail
web=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
count=${WEB_COMPARE_COUNT:-300}
seed=${WEB_COMPARE_SEED:-$(( $(date +%s) % 1000000 * 1000 ))}

# npm may come with the machine's node; Debian's npm only where there is none.
command -v npm >/dev/null || bash "$root/scripts/ensure-packages.sh" npm
bash "$root/scripts/ensure-packages.sh" chromium
# The versions of package-lock.json, without their install scripts: puppeteer's would download
# a browser of its own, and the tests run Debian's.
(cd "$root/web/test" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)

work=$web/test-work
rm -rf "$work"
mkdir -p "$work/missions" "$work/native"
make_mission=$native/tools/make-mission
missions=$work/missions

# The fuzzing seeds.
bash "$root/fuzz/make-seeds.sh" "$make_mission" "$missions"
# A text chunk of 8 MiB: read through many pieces, with the progress shown.
"$make_mission" --turn-text 8388608 "$missions/editor-text-8mib.dat"
corpus=0
if [ -d "$root/fuzz/corpus-run" ]; then
    for file in "$root/fuzz/corpus-run"/*; do
        [ -f "$file" ] || continue
        cp "$file" "$missions/corpus-$(basename "$file")"
        corpus=$((corpus + 1))
    done
fi
for ((i = 0; i < count; ++i)); do
    "$make_mission" --random $((seed + i)) "$missions/random-$((seed + i)).dat"
done
echo "missions: the fuzzing seeds, $corpus of the fuzzing corpus, $count random from number $seed"

# The program on each mission, in a folder of its own, run by the mission's name there.
for file in "$missions"/*; do
    name=$(basename "$file")
    mkdir "$work/native/$name"
    cp "$file" "$work/native/$name/$name"
    (cd "$work/native/$name" && "$native/missionfix" "$name" </dev/null >stdout.txt 2>stderr.txt) || true
done

# The names of web/test/name_cases.json as the shipped Windows program wrote them under wine,
# where `make test-windows` ran it (scripts/compare-web-codepages.mjs).
exe_names=()
windows_names=${WINDOWS_BUILD:-$root/build-win32}/web-codepages.json
if [ -f "$windows_names" ]; then
    exe_names=(--exe-names "$windows_names")
fi

mkdir -p "$web/test-artifacts"
node "$root/web/test/page_test.mjs" \
    --page "$web/missionfix.html" \
    --native "$native/missionfix" \
    --work "$work" \
    --artifacts "$web/test-artifacts" \
    "${exe_names[@]}"
