#!/usr/bin/env bash
# Checks that the release is reproducible: builds it a second time from a clone of the last
# commit in another folder, later, and compares the archives and the programs in them byte for
# byte with those of this tree.
#
#   check-reproducible.sh DIST_FOLDER NATIVE_BUILD
#
# DIST_FOLDER holds this tree's archives (make dist); NATIVE_BUILD this tree's program for this
# machine, against which make-dist checks the shipped Linux program. On a difference it names
# the first file that differs, and the first differing member inside an archive.
set -euo pipefail
first=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-2}

fail() {
    echo "check-reproducible: $*" >&2
    exit 1
}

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

# The first differing byte of two files, as "offset N".
first_difference() {
    cmp "$1" "$2" 2>&1 | sed -n 's/.* differ: byte \([0-9]*\).*/at byte \1/p'
}

# The members of two archives, unpacked side by side: the first that differs.
first_differing_member() {
    local archive=$1
    mkdir -p "$work/a" "$work/b"
    case "$archive" in
    *.zip)
        unzip -q -o "$first/$archive" -d "$work/a"
        unzip -q -o "$second/dist/$archive" -d "$work/b"
        ;;
    *.tar.gz)
        tar -xzf "$first/$archive" -C "$work/a"
        tar -xzf "$second/dist/$archive" -C "$work/b"
        ;;
    *) return ;;
    esac
    local member
    while read -r member; do
        if ! cmp -s "$work/a/$member" "$work/b/$member"; then
            echo "first differing member: $member $(first_difference "$work/a/$member" "$work/b/$member")"
            return
        fi
    done < <(cd "$work/a" && find . -type f | sort)
    echo "the members are the same; the archives differ in their own headers (time stamps, order, owners)"
}

status=0
for file in $(cd "$first" && ls -- *.zip *.tar.gz *.html SHA256SUMS); do
    if cmp -s "$first/$file" "$second/dist/$file"; then
        echo "same bytes: $file ($(stat -c %s "$first/$file") bytes)"
    else
        echo "DIFFERENT: $file $(first_difference "$first/$file" "$second/dist/$file")" >&2
        first_differing_member "$file" >&2
        status=1
    fi
done
[ "$status" -eq 0 ] || fail "two builds of one commit gave different release files"
echo "the release of this commit is reproducible"
