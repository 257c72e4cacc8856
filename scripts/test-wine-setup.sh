#!/usr/bin/env bash
# Checks that scripts/wine-setup.sh never tests something else in place of the 32-bit program:
# given an emulator older than qemu 8.1, or one that cannot start wine's loader, it must stop
# with status 2 and EMULATION FAILURE.
#
#   test-wine-setup.sh
#
# Only where the kernel runs no 32-bit code is an emulator used at all; elsewhere the check
# says so and is skipped.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck source=scripts/wine-setup.sh
source "$here/wine-setup.sh"
if kernel_runs_32_bit_code; then
    echo "test-wine-setup: skipped: this kernel runs 32-bit code, so wine's loader is not emulated"
    exit 0
fi

# A stand-in emulator that answers for its version and runs nothing.
fake_qemu() {
    local version=$1 path=$work/qemu-$1
    cat >"$path" <<EOF
#!/bin/sh
[ "\$1" = --version ] && echo "qemu-i386 version $version" && exit 0
exit 1
EOF
    chmod +x "$path"
    echo "$path"
}

expect_emulation_failure() {
    local what=$1 qemu=$2 status=0 output
    output=$(QEMU_I386=$qemu bash -c 'source "$1/wine-setup.sh" && wine_setup "$2"' _ "$here" \
        "$work/build" 2>&1) || status=$?
    if [ "$status" -ne 2 ] || ! grep -q 'EMULATION FAILURE' <<<"$output"; then
        echo "test-wine-setup: $what: expected status 2 and EMULATION FAILURE, got status $status:" >&2
        echo "$output" >&2
        exit 1
    fi
    echo "test-wine-setup: $what: refused ($(grep -m1 'EMULATION FAILURE' <<<"$output"))"
}

expect_emulation_failure "qemu 8.0" "$(fake_qemu 8.0.4)"
expect_emulation_failure "qemu 7.2" "$(fake_qemu 7.2.22)"
expect_emulation_failure "an emulator that cannot start the loader" "$(fake_qemu 10.0.2)"
expect_emulation_failure "no emulator" "$work/no-such-qemu"
