#!/usr/bin/env bash
# Checks that the release is reproducible: builds it a second time from a clone of the last
# commit in another folder, later, and compares the archives and the programs in them byte for
# byte with those of this tree.
#
#   check-reproducible.sh DIST_FOLDER NATIVE_BUILD
#
# DIST_FOLDER holds this tree's archives (make dist); NATIVE_BUILD this tree's program for this
# machine, against which make-dist checks the shipped Linux program. Each file is compared byte
# for byte; for one that differs, the first differing byte is named and diffoscope says what
# differs inside it (the members of an archive, their listing with times, owners and modes, and
# what differs in each member), its report cut at DIFFOSCOPE_REPORT_BYTES (65536) bytes a file.
set -euo pipefail
first=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-2}

fail() {
    echo "check-reproducible: $*" >&2
    exit 1
}

command -v diffoscope >/dev/null || fail "needs diffoscope (Debian's diffoscope-minimal)"
[ -z "$(git -C "$root" status --porcelain)" ] ||
    fail "$root has changes that are not committed: its release is not that of a commit"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
second=$work/another/folder/missionfix
git clone -q --no-hardlinks "$root" "$second"
echo "building the release of $(git -C "$second" log -1 --format='%h (%ci)') again in $second"
make -C "$second" --no-print-directory JOBS="$jobs" dist-programs web >"$work/build.log" 2>&1 ||
    { tail -30 "$work/build.log" >&2; fail "the second build failed (see above)"; }
bash "$second/scripts/make-dist.sh" "$second/build-win32" "$second/build-dist-linux" "$native" \
    "$second/dist" "$second/build-web" >/dev/null

# The first differing byte of two files, as "at byte N".
first_difference() {
    cmp "$1" "$2" 2>&1 | sed -n 's/.* differ: byte \([0-9]*\).*/at byte \1/p'
}

# What differs between two files, as diffoscope reads them: its text report, in whole lines up
# to the limit. diffoscope's own limits do not hold it: two programs that differ throughout give
# a hex dump of the whole of each.
report_limit=${DIFFOSCOPE_REPORT_BYTES:-65536}
describe_difference() {
    local report=$work/diffoscope.txt status=0 size
    diffoscope --text "$report" --text-color never "$1" "$2" </dev/null || status=$?
    # 1: it found differences, as it should; 2: it failed.
    [ "$status" -le 1 ] ||
        echo "check-reproducible: diffoscope failed (status $status) on $1 and $2"
    [ -f "$report" ] || return 0
    LC_ALL=C awk -v limit="$report_limit" '{ bytes += length($0) + 1 } bytes > limit { exit } 1' \
        "$report"
    size=$(stat -c %s "$report")
    [ "$size" -le "$report_limit" ] ||
        echo "[diffoscope's report cut at $report_limit of its $size bytes" \
            "(DIFFOSCOPE_REPORT_BYTES)]"
    rm -f "$report"
}

status=0
for file in $(cd "$first" && ls -- *.zip *.tar.gz *.html SHA256SUMS); do
    if cmp -s "$first/$file" "$second/dist/$file"; then
        echo "same bytes: $file ($(stat -c %s "$first/$file") bytes)"
    else
        echo "DIFFERENT: $file $(first_difference "$first/$file" "$second/dist/$file")" >&2
        describe_difference "$first/$file" "$second/dist/$file" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] || fail "two builds of one commit gave different release files"
echo "the release of this commit is reproducible"
