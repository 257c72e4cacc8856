#!/usr/bin/env bash
# Packs the release archives that users download, the same bytes on every build of a commit:
#
#   make-dist.sh WINDOWS_BUILD LINUX_BUILD NATIVE_BUILD OUTPUT_FOLDER [WEB_BUILD]
#
# writes into OUTPUT_FOLDER:
#   missionfix-VERSION-windows-x86.zip     missionfix.exe (the 32-bit program that
#                                          `make test-windows` tests), README.txt (the user's
#                                          part of README.md as plain text, made by
#                                          readme-text.sh), LICENSE.txt
#   missionfix-VERSION-linux-x86_64.tar.gz missionfix-VERSION-linux-x86_64/ with the statically
#                                          linked missionfix, README.md, LICENSE
#   missionfix-VERSION-web.html            the browser page (WEB_BUILD/missionfix.html, the one
#                                          `make test-web` tests), when WEB_BUILD is given
#   missionfix-VERSION-site.zip            the page's site form (WEB_BUILD/site/, which `make
#                                          test-web` serves): index.html, its manifest, service
#                                          worker and icons, and README.txt on serving them, at
#                                          the zip's top, to be put into a web server's folder
#   SHA256SUMS                             the SHA-256 of each, as sha256sum writes it
#
# VERSION is project(VERSION) in CMakeLists.txt. Every time stamp in the archives is that of
# the last commit (SOURCE_DATE_EPOCH, taken from git when it is not set), entries go in a fixed
# order with fixed owners and modes, and gzip stores no name or time, so two builds of one
# commit, in any folders and at any time, give the same archives byte for byte.
#
# Before packing, the Linux program is run on the sample mission and must write the same files,
# byte for byte, as the program the tests ran (NATIVE_BUILD/missionfix).
set -euo pipefail
windows=$(realpath "$1")
linux=$(realpath "$2")
native=$(realpath "$3")
out=$(mkdir -p "$4" && cd "$4" && pwd)
web=${5:+$(realpath "$5")}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fail() {
    echo "make-dist: $*" >&2
    exit 1
}

version=$(sed -n 's/^project(missionfix VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no MAJOR.MINOR.PATCH version in CMakeLists.txt"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) ||
        fail "SOURCE_DATE_EPOCH is not set and $root is no git checkout to take it from"
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
if [ -n "$(git -C "$root" status --porcelain 2>/dev/null)" ]; then
    echo "make-dist: warning: $root has changes that are not committed; the archives hold them," \
        "and another build of the last commit will not give the same bytes" >&2
fi

exe=$windows/missionfix.exe
program=$linux/missionfix
for file in "$exe" "$program" "$native/missionfix" "$native/tools/make-mission" "$root/LICENSE"; do
    [ -f "$file" ] || fail "$file is missing"
done

# The shipped Linux program repairs the sample as the tested one does.
check=$(mktemp -d)
trap 'rm -rf "$check"' EXIT
mkdir "$check/shipped" "$check/tested"
"$native/tools/make-mission" "$check/shipped/hill.dat"
cp "$check/shipped/hill.dat" "$check/tested/hill.dat"
(cd "$check/shipped" && "$program" hill.dat </dev/null >out.txt)
(cd "$check/tested" && "$native/missionfix" hill.dat </dev/null >out.txt)
for file in out.txt hill.dat._at hill.dat.bmp; do
    cmp -s "$check/shipped/$file" "$check/tested/$file" ||
        fail "$program writes another $file than $native/missionfix"
done

stage=$check/stage
windows_name=missionfix-$version-windows-x86
linux_name=missionfix-$version-linux-x86_64
mkdir -p "$stage/$windows_name" "$stage/$linux_name"
cp "$exe" "$stage/$windows_name/missionfix.exe"
bash "$root/scripts/readme-text.sh" "$root/README.md" >"$stage/$windows_name/README.txt"
sed -e 's/$/\r/' "$root/LICENSE" >"$stage/$windows_name/LICENSE.txt"
cp "$program" "$stage/$linux_name/missionfix"
cp "$root/README.md" "$stage/$linux_name/README.md"
cp "$root/LICENSE" "$stage/$linux_name/LICENSE"
chmod 0755 "$stage/$windows_name/missionfix.exe" "$stage/$linux_name/missionfix"
chmod 0644 "$stage/$windows_name"/*.txt "$stage/$linux_name/README.md" "$stage/$linux_name/LICENSE"
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# Windows' Extract All puts the files into a folder named after the archive; -X leaves out the
# extra fields (owner ids, access times) that would differ from machine to machine.
web_name=missionfix-$version-web.html
site_name=missionfix-$version-site
rm -f "$out/$windows_name.zip" "$out/$linux_name.tar.gz" "$out/$web_name" "$out/$site_name.zip" \
    "$out/SHA256SUMS"
(cd "$stage/$windows_name" && zip -q -X -D "$out/$windows_name.zip" missionfix.exe README.txt LICENSE.txt)
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --format=gnu -C "$stage" -cf - "$linux_name" | gzip -9 -n >"$out/$linux_name.tar.gz"
released=("$windows_name.zip" "$linux_name.tar.gz")
if [ -n "$web" ]; then
    [ -f "$web/missionfix.html" ] || fail "$web/missionfix.html is missing"
    cp "$web/missionfix.html" "$out/$web_name"
    chmod 0644 "$out/$web_name"
    released+=("$web_name")
    # The site's files as the build made them, in a fixed order (the page first).
    site_files=(index.html manifest.webmanifest sw.js icon-192.png icon-512.png README.txt)
    mkdir "$stage/$site_name"
    for file in "${site_files[@]}"; do
        [ -f "$web/site/$file" ] || fail "$web/site/$file is missing"
        cp "$web/site/$file" "$stage/$site_name/$file"
    done
    [ "$(find "$web/site" -type f | wc -l)" -eq "${#site_files[@]}" ] ||
        fail "$web/site holds other files than ${site_files[*]}"
    # Each file the service worker keeps (all but itself and README.txt) is the one it names: a
    # site of two builds would never be kept for use offline.
    node "$root/web/build/make_site.mjs" --check "$stage/$site_name" --version "$version" ||
        fail "$web/site is not one build's: make web again"
    chmod 0644 "$stage/$site_name"/*
    find "$stage/$site_name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    (cd "$stage/$site_name" && zip -q -X -D "$out/$site_name.zip" "${site_files[@]}")
    released+=("$site_name.zip")
fi
(cd "$out" && sha256sum "${released[@]}" >SHA256SUMS)

echo "release $version, from the commit of $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'):"
(cd "$out" && ls -l "${released[@]}" SHA256SUMS && cat SHA256SUMS)
