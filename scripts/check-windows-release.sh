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
# - its version information (RT_VERSION, 16), id 1, with the version set in CMakeLists.txt,
#   the program's names and its purpose, the copyright line of LICENSE, the licence's name and
#   the Windows versions the program is made for, the ones its manifest declares and README.md
#   names;
# - no symbols and no debugging sections: it is the release build, stripped.
#
# wrestool (icoutils) lists the exe's resources and takes the manifest and the icon group out of
# it by type and id, the group as an icon file of the images it names, whose images icotool
# reads; pefile reads the version information and the icon group's entries as data.
set -euo pipefail
exe=$1
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Debian's pefile is a module of Debian's Python, which a python3 earlier on PATH may not see.
python=/usr/bin/python3

fail() {
    echo "check-windows-release: $exe: $*" >&2
    exit 1
}

for tool in wrestool icotool xmllint i686-w64-mingw32-objdump "$python"; do
    command -v "$tool" >/dev/null ||
        fail "needs $tool (Debian's icoutils, libxml2-utils, binutils-mingw-w64-i686, python3)"
done
"$python" -c 'import pefile' 2>/dev/null || fail "needs pefile (Debian's python3-pefile)"
[[ -f $exe ]] || fail "no such file"

version=$(sed -n 's/^project(missionfix VERSION \([0-9][0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "no MAJOR.MINOR.PATCH version in CMakeLists.txt"

# A line a resource: --type=TYPE --name=ID --language=LANGUAGE [...].
resources=$(wrestool -l "$exe" 2>&1) || fail "wrestool cannot read its resources: $resources"
has_resource() {
    grep -Eq -- "^--type=$1 --name=$2 " <<<"$resources"
}

has_resource 24 1 || fail "no application manifest (resource type RT_MANIFEST, id 1)"
manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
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
if grep -qi 'requestedExecutionLevel\|trustInfo' <<<"$manifest"; then
    fail "its manifest requests an execution level, which turns off file virtualisation"
fi
if grep -qi 'activeCodePage' <<<"$manifest"; then
    fail "its manifest sets a code page; the NAME chunk needs the system's ANSI code page"
fi

# The version information and the icon group as pefile reads them, a line "KEY<tab>VALUE"
# each: both numeric versions, each entry of the translation table, each string (its key after
# its table's language and code page), and each image of the icon group id 1 as its entry
# gives it: width and height (0 for 256) and the id of its RT_ICON resource.
has_resource 16 1 || fail "no version resource (resource type RT_VERSION, id 1)"
has_resource 14 1 || fail "no icon group (resource type RT_GROUP_ICON, id 1)"
read_by_pefile=$("$python" - "$exe" 2>&1 <<'PYTHON'
import struct
import sys
import pefile

pe = pefile.PE(sys.argv[1], fast_load=True)
pe.parse_data_directories(
    directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
for fixed in getattr(pe, "VS_FIXEDFILEINFO", []):
    for name in ("FileVersion", "ProductVersion"):
        high, low = getattr(fixed, name + "MS"), getattr(fixed, name + "LS")
        print(f"numeric {name}\t{high >> 16}.{high & 0xFFFF}.{low >> 16}.{low & 0xFFFF}")
for info in getattr(pe, "FileInfo", []):
    for block in info:
        if block.Key == b"VarFileInfo":
            for var in block.Var:
                for key, value in var.entry.items():
                    print(f"{key.decode()}\t{value}")
        elif block.Key == b"StringFileInfo":
            for table in block.StringTable:
                for key, value in table.entries.items():
                    print(f"{table.LangID.decode()} {key.decode()}\t{value.decode()}")
# The group: reserved, type and count (3 words), then 14 bytes an image: width, height,
# colours, reserved (a byte each), planes, bits (a word each), size (a double word), id (a word).
for kind in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    if kind.id != pefile.RESOURCE_TYPE["RT_GROUP_ICON"]:
        continue
    for group in kind.directory.entries:
        if group.id != 1:
            continue
        data = group.directory.entries[0].data.struct
        body = pe.get_data(data.OffsetToData, data.Size)
        _, _, count = struct.unpack_from("<3H", body)
        for index in range(count):
            width, height, _, _, _, _, _, number = struct.unpack_from(
                "<4B2HIH", body, 6 + 14 * index)
            print(f"icon\t{width} {height} {number}")
PYTHON
) || fail "pefile cannot read its version information and icon group: $read_by_pefile"
tab=$'\t'
numeric=$version.0
grep -Fqx "numeric FileVersion$tab$numeric" <<<"$read_by_pefile" ||
    fail "its file version is not $numeric (CMakeLists.txt)"
grep -Fqx "numeric ProductVersion$tab$numeric" <<<"$read_by_pefile" ||
    fail "its product version is not $numeric (CMakeLists.txt)"
grep -Fqx "Translation${tab}0x0409 0x04b0" <<<"$read_by_pefile" ||
    fail "its version resource has no U.S. English, UTF-16 translation entry"
# The strings of that translation: U.S. English (0409), UTF-16 (code page 1200, 04b0).
strings=040904b0
expect_value() {
    grep -Fqx "$strings $1$tab$2" <<<"$read_by_pefile" ||
        fail "its version resource lacks $1 \"$2\""
}
expect_value ProductName missionfix
expect_value InternalName missionfix
expect_value OriginalFilename missionfix.exe
expect_value FileVersion "$version"
expect_value ProductVersion "$version"
expect_value FileDescription "Repairs a Skirlwade mission and draws its land as a picture"
expect_value CompanyName "missionfix developers"
copyright=$(grep -m1 '^Copyright ' "$root/LICENSE") || fail "LICENSE has no copyright line"
expect_value LegalCopyright "$copyright"
comments=$(sed -n "s/^$strings Comments$tab//p" <<<"$read_by_pefile")
grep -Fq "MIT licence" <<<"$comments" ||
    fail "its version resource does not name the MIT licence in its comments"
# The Windows versions of the manifest, named in the same words by the version resource and
# by the README.
made_for="made for Windows 7, 8, 8.1, 10 and 11"
grep -Fqi "$made_for" <<<"$comments" ||
    fail "its version resource's comments do not say it is $made_for"
tr '\n' ' ' <"$root/README.md" | tr -s ' ' | grep -Fq "$made_for" ||
    fail "README.md does not say missionfix is $made_for"

# The icon group: its entries' sizes, each the size of its image (which icotool reads from the
# image itself in the icon file that wrestool makes of the group), each image an RT_ICON
# resource of its own.
sides=()
while read -r width height id; do
    ((width == height)) || fail "its icon group has an image of $width by $height pixels"
    sides+=("$((width == 0 ? 256 : width))")
    has_resource 3 "$id" || fail "its icon group names icon $id, which it lacks"
done < <(sed -n "s/^icon$tab//p" <<<"$read_by_pefile")
[[ "${sides[*]}" == "16 32 48 256" ]] ||
    fail "its icon group has images of ${sides[*]:-no} pixels, not 16, 32, 48 and 256"
images=$(wrestool -x --type=14 --name=1 "$exe" | icotool -l - 2>&1) ||
    fail "wrestool and icotool cannot read its icon: $images"
drawn=$(sed -n 's/^--icon --index=[0-9]* --width=\([0-9]*\) --height=\([0-9]*\) .*/\1x\2/p' \
    <<<"$images" | paste -sd ' ')
[[ $drawn == "16x16 32x32 48x48 256x256" ]] ||
    fail "its icon's images are of ${drawn:-no} pixels, not those of its group (16, 32, 48, 256)"

# Stripped: the header says so and no debugging section is left.
headers=$(i686-w64-mingw32-objdump -h -p "$exe")
grep -q 'symbols stripped' <<<"$headers" || fail "its symbols are not stripped"
if grep -q ' \.debug_' <<<"$headers"; then
    fail "it still holds debugging sections"
fi

echo "$exe: manifest (Windows 7 to 11, as the version resource and README.md say;" \
    "longPathAware, no execution level, no code page), icon of ${sides[*]} pixels," \
    "version $version, MIT licence, stripped"
