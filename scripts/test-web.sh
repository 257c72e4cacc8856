#!/usr/bin/env bash
# The browser page's tests (make test-web): the page in three browser engines (web/test/
# browsers.mjs): Debian's Chromium and Firefox, headless, driven by puppeteer-core, and
# WebKitGTK's MiniBrowser under Xvfb, driven by WebKitWebDriver; compared with the program built
# for this machine.
#
#   test-web.sh WEB_BUILD NATIVE_BUILD
#
# Makes the missions (the fuzzing corpus fuzz/corpus-run/, the fuzzing seeds as fuzz/run.sh
# makes them, WEB_COMPARE_COUNT missions from `make-mission --random` from a new number each
# run, WEB_COMPARE_SEED repeats one), runs NATIVE_BUILD/missionfix on each in a folder of its
# own as `missionfix NAME </dev/null` there, and hands both to web/test/page_test.mjs (node's
# test runner), which chooses them on WEB_BUILD/missionfix.html and compares the result lines
# and the downloads byte for byte, in each engine in turn:
#
#   chromium  from file://, every mission
#   firefox   from http://127.0.0.1 (a server of the test's own, which sees every request)
#   webkit    from http://127.0.0.1, and from file://
#
# Before the browsers, the page's zip writer on one zip past 4 GiB made in Chromium
# (web/test/zip_large_test.mjs), read by Debian's unzip and Python's zipfile. The types of the
# page's modules and its modules' tests in node run in make test (web/test/CMakeLists.txt).
#
# The engines after Chromium compare the fuzzing seeds and WEB_SAMPLE_COUNT (40) of the other
# missions. WEB_ENGINES (all four runs by default: "chromium firefox webkit-http webkit-file")
# chooses runs; WEB_PARALLEL (2) how many run side by side, each into a log of its own
# (WEB_BUILD/test-artifacts/RUN.log), printed whole when the run ends. Screenshots are kept in
# WEB_BUILD/test-artifacts/. Every run goes on whatever the others gave; the script fails when
# any of them failed.
#
# Each run's log is TAP, for people; the summary at the end is read from a report of its own
# (web/test/run_report.mjs, RUN.json beside the log): what ran under what, from where, and the
# counts. A run that wrote no report, or one that names nothing that ran, fails.
set -euo pipefail
web=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
count=${WEB_COMPARE_COUNT:-300}
sample=${WEB_SAMPLE_COUNT:-40}
runs=${WEB_ENGINES:-chromium firefox webkit-http webkit-file}
seed=${WEB_COMPARE_SEED:-$(( $(date +%s) % 1000000 * 1000 ))}

# WebKitGTK's MiniBrowser comes with libwebkit2gtk-4.1-0, on which webkit2gtk-driver depends.
bash "$root/scripts/web-test-tools.sh" chromium firefox-esr webkit2gtk-driver xvfb
# The readers of the zip writer's zips.
bash "$root/scripts/ensure-packages.sh" unzip python3

artifacts=$web/test-artifacts
mkdir -p "$artifacts"
failed=()
summary=()
# node's test runner on a test file with ARGUMENTS: TAP on the standard output, and the report
# (web/test/run_report.mjs) into artifacts/RUN.json.
run_tests() {
    local run=$1
    shift
    rm -f "$artifacts/$run.json"
    node --test-reporter=tap --test-reporter-destination=stdout \
        --test-reporter="$root/web/test/run_report.mjs" --test-reporter-destination="$artifacts/$run.json" \
        "$@"
}
# The summary's line of RUN, which ended with STATUS after SECONDS, from its report; the run
# is taken as failed when the report does not show it passed, or names other FACTS (KEY=VALUE)
# than those given.
sum_up() {
    local run=$1 status=$2 seconds=$3 line
    shift 3
    if ! line=$(node "$root/web/test/run_summary.mjs" "$artifacts/$run.json" "$status" "$@"); then
        failed+=("$run")
    fi
    summary+=("$run: $line, in $seconds s")
}

echo "== zip: a zip past 4 GiB made in Chromium"
started=$(date +%s)
status=0
run_tests zip "$root/web/test/zip_large_test.mjs" 2>&1 | tee "$artifacts/zip.log" || status=$?
sum_up zip "$status" $(( $(date +%s) - started )) engine=chromium

work=$web/test-work
rm -rf "$work"
mkdir -p "$work/missions" "$work/native"
make_mission=$native/tools/make-mission
missions=$work/missions

# The fuzzing seeds.
bash "$root/fuzz/make-seeds.sh" "$make_mission" "$missions"
# A text chunk of 8 MiB: read through many pieces, with the progress shown.
"$make_mission" --turn-text 8388608 "$missions/editor-text-8mib.dat"
# A text chunk of 80 MiB: a large mission for the page, which hands its repaired copy to the
# browser in Blobs while it is written.
"$make_mission" --turn-text 83886080 "$missions/editor-text-80mib.dat"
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

# Where each run ends up: its engine, how long it took, and whether it passed.
declare -A engine_of=() from_of=() pid_of=() started_of=() status_of=() seconds_of=()
for run in $runs; do
    case $run in
    chromium | webkit-file) from_of[$run]='file' ;;
    firefox | webkit-http) from_of[$run]='http' ;;
    *) echo "test-web: no run $run (chromium, firefox, webkit-http, webkit-file)" >&2; exit 2 ;;
    esac
    engine_of[$run]=${run%%-*}
done

# One run in the background, its output into its log only: runs side by side would mix theirs.
start_run() {
    local run=$1 only_some=()
    [ "${engine_of[$run]}" = chromium ] || only_some=(--sample "$sample")
    echo "== $run: the page from ${from_of[$run]}, started (log: $artifacts/$run.log)"
    started_of[$run]=$(date +%s)
    run_tests "$run" "$root/web/test/page_test.mjs" \
        --engine "${engine_of[$run]}" --from "${from_of[$run]}" \
        --page "$web/missionfix.html" \
        --site "$web/site" \
        --native "$native/missionfix" \
        --work "$work" \
        --artifacts "$artifacts" \
        "${only_some[@]}" "${exe_names[@]}" >"$artifacts/$run.log" 2>&1 &
    pid_of[$run]=$!
}

# The run whose process was PID, once it has ended with STATUS: its whole log, then its time.
finish_run() {
    local pid=$1 status=$2 run
    for run in "${!pid_of[@]}"; do
        [ "${pid_of[$run]}" = "$pid" ] || continue
        unset "pid_of[$run]"
        status_of[$run]=$status
        seconds_of[$run]=$(( $(date +%s) - ${started_of[$run]} ))
        echo "== $run: the page from ${from_of[$run]}, ended with status $status after" \
            "${seconds_of[$run]} s:"
        cat "$artifacts/$run.log"
        return
    done
}

# The runs, WEB_PARALLEL (2) at a time: an engine's run mostly waits on its browser (the page's
# worker works on one mission at a time: docs/testing.md says how busy two runs side by side
# keep the cores), so one after the other would leave the cores idle. In the order given, so the longest
# (Chromium, every mission) starts first. Every run goes on whatever the others give.
parallel=${WEB_PARALLEL:-2}
for run in $runs; do
    while [ "${#pid_of[@]}" -ge "$parallel" ]; do
        status=0
        wait -n -p ended "${pid_of[@]}" || status=$?
        finish_run "$ended" "$status"
    done
    start_run "$run"
done
while [ "${#pid_of[@]}" -gt 0 ]; do
    status=0
    wait -n -p ended "${pid_of[@]}" || status=$?
    finish_run "$ended" "$status"
done

for run in $runs; do
    sum_up "$run" "${status_of[$run]}" "${seconds_of[$run]}" engine="${engine_of[$run]}" from="${from_of[$run]}"
done
echo "== the page's tests, engine by engine ($parallel at a time):"
printf '  %s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "test-web: failed in ${failed[*]} (logs and reports in $artifacts/)" >&2
    exit 1
fi
