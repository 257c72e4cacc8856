#!/usr/bin/env bash
# Runs every end-to-end test on the shipped Windows program itself, the 32-bit
# build-win32/missionfix.exe, under wine (natively or with wine's 32-bit loader under qemu:
# scripts/wine-setup.sh says which, and the output names the loader and the emulator).
#
#   test-windows.sh NATIVE_BUILD WINDOWS_BUILD
#
# NATIVE_BUILD holds the tests (programs of this machine) and the program of this machine that
# some tests compare with; WINDOWS_BUILD the 32-bit program and its tools.
#
# Then many missions (the fuzzing corpus and missions made at random) go through both the
# shipped program and the program of this machine, and everything they leave is compared
# (scripts/compare-programs.sh).
#
# Exit status: 0 when every test passed, 1 when a test failed, the programs differed or the
# program is not what ships, 2 when the program could not be run at all (EMULATION FAILURE).
set -euo pipefail
native=$(realpath "$1")
windows=$(realpath "$2")
jobs=${JOBS:-2}
# A case runs the program a few times, each start about a second under emulation, two more when a
# held file is waited out; one still running after this has hung.
CASE_TIMEOUT=${CASE_TIMEOUT:-30}
here=$(dirname "${BASH_SOURCE[0]}")

fail() {
    echo "test-windows: $*" >&2
    exit 1
}

program=$windows/missionfix.exe
[ -f "$program" ] || fail "$program is missing (make windows builds it)"

# A PE32 (not PE32+) console program whose imports are system DLLs only.
check_program() {
    local headers
    headers=$(i686-w64-mingw32-objdump -p "$1")
    grep -Eq '^Magic[[:space:]]+010b' <<<"$headers" || fail "$1 is not a 32-bit program"
    grep -Eq '^Subsystem[[:space:]]+00000003' <<<"$headers" || fail "$1 is not a console program"
    local dll
    for dll in $(awk '/DLL Name:/ { print $3 }' <<<"$headers"); do
        case "${dll,,}" in
        kernel32.dll | msvcrt.dll) ;;
        *) fail "$1 needs $dll, which Windows does not have" ;;
        esac
    done
    echo "$1: 32-bit console program, needs only kernel32.dll and msvcrt.dll"
    # Its manifest, its version information, and stripped as a release build.
    bash "$here/check-windows-release.sh" "$1"
}

check_program "$program"

bash "$here/test-wine-setup.sh"

# shellcheck source=scripts/wine-setup.sh
source "$here/wine-setup.sh"
wine_setup "$windows"

echo "testing $program (the shipped 32-bit program) under $WINE_DESCRIPTION"
started=$SECONDS
status=0
MISSIONFIX_PROGRAM="$WINE_RUN $program" ctest --test-dir "$native" --label-regex e2e \
    --timeout "$CASE_TIMEOUT" --output-on-failure -j"$jobs" --no-tests=error || status=$?
echo "tested $program under $WINE_DESCRIPTION, in $((SECONDS - started)) s"
[ "$status" -eq 0 ] || fail "the shipped 32-bit program FAILED (see above)"

# Many more missions, each through both programs, compared file by file.
WINE_RUN=$WINE_RUN JOBS=$jobs bash "$here/compare-programs.sh" "$native" "$program" ||
    fail "the shipped 32-bit program and the program of this machine differ (see above)"

# The page's code-page tables against the names this program writes (compare-web-codepages.sh).
WINE_RUN=$WINE_RUN WINE_DESCRIPTION=$WINE_DESCRIPTION \
    bash "$here/compare-web-codepages.sh" "$native" "$windows" ||
    fail "the page and the shipped 32-bit program write names differently (see above)"
