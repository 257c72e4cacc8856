#!/usr/bin/env bash
# Runs the Windows door's unit tests, a 32-bit Windows program of their own (tests/door/), and
# then every end-to-end test on the shipped Windows program itself, the 32-bit
# build-win32/missionfix.exe, under wine (natively or with wine's 32-bit loader under qemu:
# scripts/wine-setup.sh says which, and the output names the loader and the emulator).
#
#   test-windows.sh NATIVE_BUILD WINDOWS_BUILD DOOR_TESTS
#
# NATIVE_BUILD holds the tests (programs of this machine) and the program of this machine that
# some tests compare with; WINDOWS_BUILD the 32-bit program and its tools; DOOR_TESTS is the
# door's test program (door_tests.exe).
#
# Among the end-to-end tests, many missions (the fuzzing seeds and corpus, and missions made at
# random) go through both the shipped program and the program of this machine, and everything
# they leave is compared (tests/e2e/program_comparison_test.cpp).
#
# Exit status: 0 when every test passed, 1 when a test failed, the programs differed or the
# program is not what ships, 2 when the program could not be run at all (EMULATION FAILURE).
set -euo pipefail
native=$(realpath "$1")
windows=$(realpath "$2")
door=$(realpath "$3")
jobs=${JOBS:-2}
# A case runs the program a few times, each start about a second under emulation, two more when a
# held file is waited out; one still running after this has hung. (The comparisons of many
# missions carry a timeout of their own.)
CASE_TIMEOUT=${CASE_TIMEOUT:-30}
# The door's tests are one program, a start and a hundred or so cases under emulation; a run
# still going after this has hung.
DOOR_TIMEOUT=${DOOR_TIMEOUT:-300}
here=$(dirname "${BASH_SOURCE[0]}")

fail() {
    echo "test-windows: $*" >&2
    exit 1
}

program=$windows/missionfix.exe
[ -f "$program" ] || fail "$program is missing (make windows builds it)"

# A PE32 (not PE32+) console program; prints its headers.
check_console_pe32() {
    local headers
    headers=$(i686-w64-mingw32-objdump -p "$1")
    grep -Eq '^Magic[[:space:]]+010b' <<<"$headers" || fail "$1 is not a 32-bit program"
    grep -Eq '^Subsystem[[:space:]]+00000003' <<<"$headers" || fail "$1 is not a console program"
    echo "$headers"
}

imported_dlls() {
    awk '/DLL Name:/ { print $3 }' <<<"$1"
}

# A PE32 console program whose imports are system DLLs only.
check_program() {
    local headers
    headers=$(check_console_pe32 "$1") || exit 1
    local dll
    for dll in $(imported_dlls "$headers"); do
        case "${dll,,}" in
        kernel32.dll | msvcrt.dll) ;;
        *) fail "$1 needs $dll, which Windows does not have" ;;
        esac
    done
    echo "$1: 32-bit console program, needs only kernel32.dll and msvcrt.dll"
    # Its manifest, its version information, and stripped as a release build; then that check
    # itself, on copies of the program with a fault put in.
    bash "$here/check-windows-release.sh" "$1"
    bash "$here/test-check-windows-release.sh" "$1"
}

check_program "$program"
[ -f "$door" ] || fail "$door is missing (make windows-door-tests builds it)"
door_headers=$(check_console_pe32 "$door") || exit 1
echo "$door: 32-bit console program ($(file -b "$door" | cut -d, -f1)), needs" \
    "$(imported_dlls "$door_headers" | sort -f | paste -sd ' ')"

bash "$here/test-wine-setup.sh"

# shellcheck source=scripts/wine-setup.sh
source "$here/wine-setup.sh"
wine_setup "$windows"

# The door's unit tests: they call Windows itself (code pages, the command line, file ids,
# devices, long paths), through the door's own code, built from the shipped program's sources.
# Run in LOCALE (wine takes the ANSI code page from it) with the further arguments given.
run_door_tests() {
    local locale=$1 started=$SECONDS status=0 json counts
    shift
    json=door-tests-$locale.json
    echo "testing $door (the Windows door's unit tests, 32-bit) in $locale under $WINE_DESCRIPTION"
    rm -f "$(dirname "$door")/$json"
    (cd "$(dirname "$door")" && LC_ALL=$locale timeout -k 10 "$DOOR_TIMEOUT" "$WINE_RUN" "$door" \
        --gtest_color=no --gtest_output="json:$json" "$@" </dev/null) 2>&1 | tr -d '\r' || status=$?
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
        fail "the Windows door's unit tests hung: still running after $DOOR_TIMEOUT s"
    fi
    # GoogleTest's own report: how many ran, failed and were skipped.
    counts=$(jq -r '[.tests, .failures,
                     ([.testsuites[].testsuite[] | select(.result == "SKIPPED")] | length)]
                    | @tsv' "$(dirname "$door")/$json" 2>/dev/null) ||
        fail "the Windows door's unit tests FAILED: they wrote no report (see above)"
    read -r ran failed skipped <<<"$counts"
    echo "door tests in $locale: $ran tests ran, $((ran - failed - skipped)) passed, $failed" \
        "failed, $skipped skipped, in $((SECONDS - started)) s: $door under $WINE_DESCRIPTION"
    if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ] || [ "$ran" -eq 0 ]; then
        fail "the Windows door's unit tests FAILED (see above)"
    fi
}
run_door_tests en_US.UTF-8
# The system's own ANSI code page, as the program takes it, once more as a double-byte page:
# wine's in a Japanese locale is 932.
run_door_tests ja_JP.UTF-8 --gtest_filter='AnsiCodePage.*'

echo "testing $program (the shipped 32-bit program) under $WINE_DESCRIPTION"
started=$SECONDS
status=0
MISSIONFIX_PROGRAM="$WINE_RUN $program" ctest --test-dir "$native" --label-regex e2e \
    --timeout "$CASE_TIMEOUT" --output-on-failure -j"$jobs" --no-tests=error || status=$?
echo "tested $program under $WINE_DESCRIPTION, in $((SECONDS - started)) s"
[ "$status" -eq 0 ] || fail "the shipped 32-bit program FAILED (see above)"

# The page against the names this program writes, a few per code page (compare-web-codepages.mjs).
WINE_RUN=$WINE_RUN WINE_DESCRIPTION=$WINE_DESCRIPTION \
    node "$here/compare-web-codepages.mjs" "$native" "$windows" ||
    fail "the page and the shipped 32-bit program write names differently (see above)"
