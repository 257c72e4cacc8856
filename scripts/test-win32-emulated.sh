#!/usr/bin/env bash
# Runs a few decisive end-to-end tests on the shipped 32-bit program itself, on a machine
# whose kernel runs no 32-bit code: wine's 32-bit loader runs under qemu's user-mode
# emulation (qemu-i386-static), called explicitly.
#
#   test-win32-emulated.sh NATIVE_BUILD WINDOWS_BUILD
#
# NATIVE_BUILD holds the tests and the program of this machine, WINDOWS_BUILD the 32-bit
# missionfix.exe. Nothing is registered with the kernel (no binfmt_misc entry): wine's own
# programs and services run natively as 64-bit programs, and only missionfix.exe runs
# emulated, in a 64-bit wine prefix whose 32-bit half (syswow64) links to wine's 32-bit
# DLLs. So `/usr/lib/wine/wine --version` still fails here, and scripts/test-windows.sh
# keeps testing the 64-bit build on such machines.
#
# Slow: each start of the 32-bit program costs about a minute of processor time under
# emulation (wine reserves its address space in pieces, and qemu 7.2 answers each of the
# ~65,000 attempts slowly). CASES below are the few tests worth that.
#
# Exit status: 0 when every case passed, 1 when a case failed, 2 when the emulation itself
# could not be set up or did not run (reported as such, never as a pass).
set -euo pipefail
native=$(realpath "$1")
windows=$(realpath "$2")
jobs=${JOBS:-2}

# A success compared byte for byte with the program of this machine, a failure whose closing
# wait is answered with a number, the usage lines at the end of the input, and a reply that
# is not a number (the unhandled-error report, exit status 1).
CASES='RepairRun\.WritesTheSameBytesAsTheProgramBuiltForThisMachine'
CASES+='|Replies/ClosingWait\.EndsOnANumberOrTheEndOfInput/(FailureNumber|UsageEndOfInput|FailureWord)'
# A mission in a folder whose name the ANSI code page cannot hold, found through the UTF-16
# command line and written with '?' in its NAME chunk.
CASES+='|Table/AnyName\.IsRepairedWithTheNameInTheCodePage/CyrillicFolder'
# Far above the minute or two one case takes; a case still running then has hung.
CASE_TIMEOUT=${CASE_TIMEOUT:-900}

emulation_failed() {
    echo "test-win32-emulated: EMULATION FAILURE: $*" >&2
    echo "test-win32-emulated: the 32-bit program was not tested." >&2
    exit 2
}

seconds_since() {
    echo $((SECONDS - $1))
}

program=$windows/missionfix.exe
[ -f "$program" ] || emulation_failed "$program is missing (run make windows)"
command -v qemu-i386-static >/dev/null || emulation_failed "qemu-i386-static is not installed"
loader32=/usr/lib/wine/wine
# An ELF file of 32-bit class: the loader of the package wine32:i386.
[ "$(od -An -tx1 -N5 "$loader32" 2>/dev/null | tr -d ' ')" = 7f454c4601 ] ||
    emulation_failed "$loader32 is not wine's 32-bit loader (package wine32:i386)"

# Wine finds its data (wine.inf, nls/) beside the running loader's folder, and starts new
# processes through the loader named like the one it was started as. A folder of our own
# holds a copy of the 32-bit loader and, under the name `wine`, a script that runs that copy
# under qemu; the rest links to the installed wine.
emulation=$windows/emulation
bin=$emulation/lib/wine
mkdir -p "$bin" "$emulation/share"
cp "$loader32" "$bin/wine-i386"
ln -sfn /usr/lib/wine/wineserver "$bin/wineserver"
ln -sfn /usr/lib/i386-linux-gnu "$emulation/lib/i386-linux-gnu"
ln -sfn /usr/share/wine "$emulation/share/wine"
cat >"$bin/wine" <<EOF
#!/bin/sh
# wine's 32-bit loader, emulated; made by scripts/test-win32-emulated.sh
exec qemu-i386-static -0 "$bin/wine" "$bin/wine-i386" "\$@"
EOF
chmod +x "$bin/wine"
version=$("$bin/wine" --version 2>&1) || emulation_failed "qemu-i386-static cannot run $loader32: $version"

# English texts and UTF-8 names (as make test-windows runs wine), no offers to install Mono
# or Gecko, no menu entries.
bash "$(dirname "${BASH_SOURCE[0]}")/ensure-locales.sh" en_US
export WINEPREFIX=$emulation/prefix WINEARCH=win64 WINEDEBUG=-all LC_ALL=en_US.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

# One wine server, with its services, for every case; started apart from the tests so that
# no test's output pipes stay open in a background program.
/usr/lib/wine/wineserver -k 2>/dev/null || true
trap '/usr/lib/wine/wineserver -k 2>/dev/null || true' EXIT

# The prefix is made once and kept in the build folder. wineboot runs natively; its 32-bit
# half would take many minutes under emulation, and the program needs only the 32-bit DLLs,
# which the prefix's syswow64 links to.
started=$SECONDS
ready=$WINEPREFIX/.missionfix-emulated-ready
[ -f "$ready" ] || rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1
/usr/lib/wine/wine64 wineboot --init </dev/null >/dev/null 2>&1 ||
    emulation_failed "wineboot could not start wine in $WINEPREFIX"
if [ ! -f "$ready" ]; then
    syswow64=$WINEPREFIX/drive_c/windows/syswow64
    mkdir -p "$syswow64"
    for dll in /usr/lib/i386-linux-gnu/wine/i386-windows/*; do
        case "$dll" in
        *16) ;; # 16-bit modules
        *) ln -sfn "$dll" "$syswow64/" ;;
        esac
    done
    touch "$ready"
    echo "prefix made, wine server and services up, in $(seconds_since "$started") s: $WINEPREFIX"
else
    echo "prefix reused, wine server and services up, in $(seconds_since "$started") s: $WINEPREFIX"
fi

echo "testing $program ($(i686-w64-mingw32-objdump -f "$program" | awk '/file format/ { print $NF }')," \
    "the shipped 32-bit program) under $bin/wine: $version, 32-bit loader under $(qemu-i386-static --version | head -1)"
started=$SECONDS
status=0
MISSIONFIX_PROGRAM="$bin/wine $program" \
    nice -n "${NICENESS:-0}" ctest --test-dir "$native" -R "^($CASES)( |$)" --timeout "$CASE_TIMEOUT" \
    --output-on-failure -j"$jobs" --no-tests=error || status=$?
echo "cases took $(seconds_since "$started") s"
if [ "$status" -ne 0 ]; then
    echo "test-win32-emulated: the 32-bit program FAILED under emulation (see above)" >&2
    exit 1
fi
