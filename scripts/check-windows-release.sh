#!/usr/bin/env bash
# Checks what the shipped Windows program carries besides its code, by reading the exe back:
#
#   check-windows-release.sh EXE
#
# - its application manifest: resource type RT_MANIFEST (24), id 1, the one Windows reads when
#   it starts a program; well-formed XML that declares Windows 7, 8, 8.1 and 10/11 as
#   supported, and no other, and long paths as understood, and that requests no execution level (which
#   would turn off the file virtualisation that a mission under Program Files relies on) and
#   sets no code page (the program writes the NAME chunk in the system's ANSI code page);
# - its icon: the first icon group (RT_GROUP_ICON, 14), id 1, with images of 16, 32, 48 and
#   256 pixels, each an RT_ICON (3) resource of its own;
# - its version information, with the version set in CMakeLists.txt, the program's names and
#   its purpose, the copyright line of LICENSE, the licence's name and the Windows versions
#   the program is made for, the ones its manifest declares and README.md names;
# - no symbols and no debugging sections: it is the release build, stripped.
#
# windres turns the exe's resources back into resource-script text; the manifest is in there
# as quoted string lines, which are unquoted here before the XML is looked at.
set -euo pipefail
exe=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

fail() {
    echo "check-windows-release: $exe: $*" >&2
    exit 1
}

for tool in i686-w64-mingw32-windres i686-w64-mingw32-objdump xmllint; do
    command -v "$tool" >/dev/null ||
        fail "needs $tool (Debian's binutils-mingw-w64-i686 and libxml2-utils)"
done
[[ -f $exe ]] || fail "no such file"

version=$(sed -n 's/^project(missionfix VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no MAJOR.MINOR.PATCH version in CMakeLists.txt"
IFS=. read -r major minor patch <<<"$version"

resources=$(i686-w64-mingw32-windres --input-format=coff -i "$exe" -O rc 2>&1) ||
    fail "windres cannot read its resources: $resources"

# The manifest: the string lines of resource "1 24" up to its END, unquoted: "" is one ",
# and a backslash starts an escape (\n, \r, \t, \\, or three octal digits).
manifest=$(awk '
    BEGIN { for (i = 1; i < 256; i++) byte[sprintf("%03o", i)] = sprintf("%c", i) }
    /^1 24( |$)/ { inside = 1; next }
    inside && /^END/ { exit }
    inside && /^ *"/ {
        line = $0
        sub(/^ *"/, "", line); sub(/"$/, "", line)
        gsub(/""/, "\"", line)
        out = ""
        for (i = 1; i <= length(line); i++) {
            c = substr(line, i, 1)
            if (c != "\\") { out = out c; continue }
            c = substr(line, ++i, 1)
            if (c == "n") out = out "\n"
            else if (c == "r") out = out "\r"
            else if (c == "t") out = out "\t"
            else if (c ~ /[0-7]/) { out = out byte[substr(line, i, 3)]; i += 2 }
            else out = out c
        }
        printf "%s", out
    }' <<<"$resources")
[[ -n $manifest ]] || fail "no application manifest (resource type RT_MANIFEST, id 1)"
xmllint --noout - <<<"$manifest" 2>/dev/null || fail "its manifest is not well-formed XML"

declare -A supported_os=(
    ["Windows 7"]=35138b9a-5d96-4fbd-8e2d-a2440225f93a
    ["Windows 8"]=4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38
    ["Windows 8.1"]=1f676c76-80e1-4239-95bb-83d0f6d0da78
    ["Windows 10 and 11"]=8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a
)
for os in "${!supported_os[@]}"; do
    grep -Fqi "<supportedOS Id=\"{${supported_os[$os]}}\"/>" <<<"$manifest" ||
        fail "its manifest does not declare $os as supported"
done
declared=$(grep -o '<supportedOS ' <<<"$manifest" | wc -l)
((declared == ${#supported_os[@]})) ||
    fail "its manifest declares $declared Windows versions, not the ${#supported_os[@]} above"
grep -Eq 'xmlns(:[a-z0-9]+)?="http://schemas.microsoft.com/SMI/2016/WindowsSettings"' \
    <<<"$manifest" || fail "its manifest lacks the 2016 windowsSettings namespace"
grep -Eq '<([a-z0-9]+:)?longPathAware>true</([a-z0-9]+:)?longPathAware>' <<<"$manifest" ||
    fail "its manifest does not declare longPathAware true"
grep -qi 'requestedExecutionLevel\|trustInfo' <<<"$manifest" &&
    fail "its manifest requests an execution level, which turns off file virtualisation"
grep -qi 'activeCodePage' <<<"$manifest" &&
    fail "its manifest sets a code page; the NAME chunk needs the system's ANSI code page"

# The version resource: id 1, both numeric versions and the strings.
grep -Eq '^1 VERSIONINFO' <<<"$resources" || fail "no version resource"
numeric="$major, $minor, $patch, 0"
grep -Eq "^ FILEVERSION $numeric\$" <<<"$resources" ||
    fail "its file version is not $numeric (CMakeLists.txt)"
grep -Eq "^ PRODUCTVERSION $numeric\$" <<<"$resources" ||
    fail "its product version is not $numeric (CMakeLists.txt)"
expect_value() {
    grep -Fqx "      VALUE \"$1\", \"$2\"" <<<"$resources" ||
        fail "its version resource lacks $1 \"$2\""
}
expect_value ProductName missionfix
expect_value InternalName missionfix
expect_value OriginalFilename missionfix.exe
expect_value FileVersion "$version"
expect_value ProductVersion "$version"
expect_value FileDescription "Repairs a Skirlwade mission and draws its land as a picture"
expect_value CompanyName "missionfix developers"
grep -Eq '^ +VALUE "Translation", 0x409, 1200$' <<<"$resources" ||
    fail "its version resource has no U.S. English, UTF-16 translation entry"
copyright=$(grep -m1 '^Copyright ' "$root/LICENSE") || fail "LICENSE has no copyright line"
expect_value LegalCopyright "$copyright"
grep -Eq '^ +VALUE "Comments", ".*MIT licence.*"$' <<<"$resources" ||
    fail "its version resource does not name the MIT licence in its comments"
# The Windows versions of the manifest, named in the same words by the version resource and
# by the README.
made_for="made for Windows 7, 8, 8.1, 10 and 11"
grep -Eqi "^ +VALUE \"Comments\", \".*$made_for.*\"\$" <<<"$resources" ||
    fail "its version resource's comments do not say it is $made_for"
tr '\n' ' ' <"$root/README.md" | tr -s ' ' | grep -Fq "$made_for" ||
    fail "README.md does not say missionfix is $made_for"

# The icon group: windres shows each image as a line "\WWW\HHH\000\000", planes, bits,
# bytes, id, the width and height in octal (0 for 256).
group=$(sed -n '/^1 14 /,/^END/p' <<<"$resources")
[[ -n $group ]] || fail "no icon group (resource type RT_GROUP_ICON, id 1)"
sides=()
while read -r width id; do
    side=$((8#$width))
    ((side == 0)) && side=256
    sides+=("$side")
    grep -Eq "^$id 3 " <<<"$resources" || fail "its icon group names icon $id, which it lacks"
done < <(sed -n 's/^ *"\\\([0-7]*\)\\[0-7]*\\000\\000", [0-9]*, [0-9]*, 0x[0-9a-fA-F]*L, \([0-9]*\).*/\1 \2/p' \
    <<<"$group")
[[ "${sides[*]}" == "16 32 48 256" ]] ||
    fail "its icon group has images of ${sides[*]:-no} pixels, not 16, 32, 48 and 256"

# Stripped: the header says so and no debugging section is left.
headers=$(i686-w64-mingw32-objdump -h -p "$exe")
grep -q 'symbols stripped' <<<"$headers" || fail "its symbols are not stripped"
grep -q ' \.debug_' <<<"$headers" && fail "it still holds debugging sections"

echo "$exe: manifest (Windows 7 to 11, as the version resource and README.md say;" \
    "longPathAware, no execution level, no code page), icon of ${sides[*]} pixels," \
    "version $version, MIT licence, stripped"
