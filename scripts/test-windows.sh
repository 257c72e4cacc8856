#!/usr/bin/env bash
# Tests the Windows program: the end-to-end tests of the build machine run it under wine.
#
#   test-windows.sh NATIVE_BUILD WINDOWS_BUILD WINDOWS64_BUILD
#
# NATIVE_BUILD holds the tests, WINDOWS_BUILD the 32-bit program, the one that ships. Wine
# runs 32-bit programs through a 32-bit loader, which needs a kernel that runs 32-bit code;
# on a machine whose kernel does not, the same code is built for 64-bit Windows into
# WINDOWS64_BUILD and that program is tested under wine64 instead, and the 32-bit program is
# only checked for what it is: a 32-bit console program that needs no DLL of its own.
set -euo pipefail
native=$1
windows=$2
windows64=$3
jobs=${JOBS:-2}

fail() {
    echo "test-windows: $*" >&2
    exit 1
}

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
    bash "$(dirname "${BASH_SOURCE[0]}")/check-windows-release.sh" "$1"
}

check_program "$windows/missionfix.exe"

if /usr/lib/wine/wine --version >/dev/null 2>&1; then
    loader=/usr/lib/wine/wine
    program=$windows/missionfix.exe
    export WINEARCH=win32
else
    echo "test-windows: wine's 32-bit loader does not run here (the kernel runs no 32-bit code);"
    echo "testing the same code built for 64-bit Windows under wine64 instead."
    cmake -S . -B "$windows64" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake \
        -DMISSIONFIX_WERROR=ON >/dev/null
    cmake --build "$windows64" -j"$jobs"
    loader=/usr/lib/wine/wine64
    program=$windows64/missionfix.exe
    export WINEARCH=win64
fi
program=$(realpath "$program")

bash "$(dirname "${BASH_SOURCE[0]}")/ensure-locales.sh" en_US ja_JP

# A prefix of the build's own, quiet, without the offers to install Mono and Gecko.
WINEPREFIX=$(dirname "$program")/wine-prefix
mkdir -p "$WINEPREFIX"
export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=en_US.UTF-8

# Wine's server and its background programs are started here, apart from the tests: started
# by a test's run, they would keep that run's output pipes open and the test would wait for
# them forever. They are stopped when the tests end.
# A server left over from a run that was itself ended would refuse to let a new one start.
/usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -w </dev/null >/dev/null 2>&1 || true
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT
"$loader" wineboot --init </dev/null >/dev/null 2>&1

echo "testing $program under $loader"
MISSIONFIX_PROGRAM="$loader $program" \
    ctest --test-dir "$native" --label-regex e2e --output-on-failure -j"$jobs"
