#!/usr/bin/env bash
# Runs every test of the i686 build (cmake/i686-linux.cmake) under qemu-i386-static: the unit
# tests in process, the end-to-end tests on the i686 program and tools, all as 32-bit code.
#
#   test-i686.sh I686_BUILD
#
# The build's programs are started as `qemu-i386-static PROGRAM` (CTest and the test support
# know the emulator from the build), so this needs no binfmt_misc registration.
set -euo pipefail
build=$1
jobs=${JOBS:-2}

fail() {
    echo "test-i686: $*" >&2
    exit 1
}

# A 32-bit x86 program without a program interpreter: linked statically, it needs no 32-bit
# libraries on this machine.
check_program() {
    local headers
    headers=$(readelf -h -l "$1")
    grep -Eq 'Class:[[:space:]]+ELF32' <<<"$headers" || fail "$1 is not a 32-bit program"
    grep -Eq 'Machine:[[:space:]]+Intel 80386' <<<"$headers" || fail "$1 is not an x86 program"
    ! grep -q 'INTERP' <<<"$headers" || fail "$1 is not linked statically"
}

for program in missionfix tools/make-mission tools/hold-file tests/unit_tests tests/e2e_tests; do
    check_program "$build/$program"
done
qemu_version=$(qemu-i386-static --version | awk 'NR == 1 { print $3 }')
echo "testing $build/missionfix (i686, static) under qemu-i386-static $qemu_version"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
