#!/usr/bin/env bash
# Checks that scripts/check-windows-release.sh reads what it checks: it must pass the program
# given and refuse, with the reason it gives for that fault, a copy of it with one fault put in:
# in the manifest, the version information, the icon or the header.
#
#   test-check-windows-release.sh EXE
#
# The copies are patched where pefile finds the resource, and only in bytes of the same length,
# so that everything else of the program stays as it was.
set -euo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    echo "test-check-windows-release: $*" >&2
    exit 1
}

output=$(bash "$here/check-windows-release.sh" "$exe" 2>&1) ||
    fail "the program itself does not pass: $output"

# Writes WORK/FAULT.exe for each fault and prints "FAULT<tab>THE REASON EXPECTED" for each.
faults=$(/usr/bin/python3 - "$exe" "$work" <<'PYTHON'
import sys
import pefile

exe, work = sys.argv[1], sys.argv[2]
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def load():
    pe = pefile.PE(exe)
    return pe, bytearray(pe.write())


def type_entry(pe, kind):
    return next(e for e in pe.DIRECTORY_ENTRY_RESOURCE.entries if e.id == kind)


def resource(pe, kind, number=1):
    """The file offset and size of a resource's data (its first language)."""
    entry = next(e for e in type_entry(pe, kind).directory.entries if e.id == number)
    data = entry.directory.entries[0].data.struct
    return pe.get_offset_from_rva(data.OffsetToData), data.Size


def replace(image, pe, kind, old, new, number=1):
    """Replaces the one place of OLD in a resource by NEW, of the same length."""
    assert len(old) == len(new), (old, new)
    start, size = resource(pe, kind, number)
    body = bytes(image[start:start + size])
    assert body.count(old) == 1, (kind, old)
    at = start + body.index(old)
    image[at:at + len(old)] = new


def utf16(text):
    return text.encode("utf-16-le")


def manifest(old, new):
    def patch(pe, image):
        replace(image, pe, RT_MANIFEST, old.encode(), new.encode())
    return patch


def version_text(old, new):
    def patch(pe, image):
        replace(image, pe, RT_VERSION, utf16(old), utf16(new))
    return patch


def renumber_type(kind, other):
    def patch(pe, image):
        entry = type_entry(pe, kind).struct
        offset = entry.get_file_offset()
        image[offset:offset + 4] = (other | (entry.Name & 0x80000000)).to_bytes(4, "little")
    return patch


def fixed_file_version(pe, image):
    fixed = pe.VS_FIXEDFILEINFO[0]
    offset = fixed.get_file_offset() + 8  # Signature, StrucVersion, then FileVersionMS
    image[offset:offset + 4] = (0x20000).to_bytes(4, "little")


def translation(pe, image):
    """U.S. English (0x0409) in code page 1252 (0x04E4) instead of UTF-16 (0x04B0)."""
    key = utf16("Translation\0\0")  # the key, its end and the padding to 4 bytes
    replace(image, pe, RT_VERSION, key + bytes([0x09, 0x04, 0xB0, 0x04]),
            key + bytes([0x09, 0x04, 0xE4, 0x04]))


def group_entry(index):
    """The file offset of an image's entry in the icon group: 6 bytes of header, 14 an entry."""
    def at(pe):
        start, _ = resource(pe, RT_GROUP_ICON)
        return start + 6 + 14 * index
    return at


def icon_side(pe, image):
    offset = group_entry(0)(pe)
    image[offset:offset + 2] = bytes([24, 24])


def icon_missing(pe, image):
    offset = group_entry(3)(pe) + 12  # width, height, colours, reserved, planes, bits, bytes
    image[offset:offset + 2] = (9).to_bytes(2, "little")


def image_side(pe, image):
    """The 16-pixel image's own header (BITMAPINFOHEADER: its size, the width, the height of
    pixels and mask together) says 4 by 40: rows of 4 bytes of pixels and 4 of mask, as many
    bytes as 16 by 16, so that the image is still whole and only its size is wrong."""
    start, _ = resource(pe, RT_ICON, 1)
    image[start + 4:start + 12] = (4).to_bytes(4, "little") + (80).to_bytes(4, "little")


def not_stripped(pe, image):
    header = pe.FILE_HEADER
    offset = header.get_file_offset() + 18  # Machine, sections, time, symbols (2+2+4+4+4), size
    image[offset:offset + 2] = (header.Characteristics & ~0x0008).to_bytes(2, "little")


faults = [
    ("no-manifest", renumber_type(RT_MANIFEST, 23), "no application manifest"),
    ("manifest-not-xml", manifest("</assembly>", "</assemblx>"), "not well-formed XML"),
    ("manifest-without-windows-7", manifest("35138b9a", "35138b9b"),
     "does not declare Windows 7 as supported"),
    ("manifest-without-long-paths", manifest(">true<", ">TRUE<"), "longPathAware true"),
    ("manifest-with-execution-level", manifest("<!-- Windows 7 -->", "<!-- trustInfo -->"),
     "requests an execution level"),
    ("manifest-with-code-page", manifest("Windows 10 and Windows 11", "activeCodePage in comment"),
     "sets a code page"),
    ("no-version", renumber_type(RT_VERSION, 17), "no version resource"),
    ("numeric-version", fixed_file_version, "its file version is not"),
    ("string-version", version_text("FileVersion\0\0" "1.0.0", "FileVersion\0\0" "1.0.1"),
     'lacks FileVersion "'),
    ("company", version_text("missionfix developers", "missionfix Developers"),
     'lacks CompanyName "missionfix developers"'),
    ("translation", translation, "no U.S. English, UTF-16 translation entry"),
    ("licence", version_text("MIT licence", "BSD licence"), "does not name the MIT licence"),
    ("made-for", version_text("Windows 7, 8,", "Windows 7, 9,"),
     "do not say it is made for Windows 7, 8, 8.1, 10 and 11"),
    ("no-icon-group", renumber_type(RT_GROUP_ICON, 13), "no icon group"),
    ("icon-side", icon_side, "images of 24 32 48 256 pixels"),
    ("icon-image-missing", icon_missing, "its icon group names icon 9, which it lacks"),
    ("icon-image-side", image_side, "its icon's images are of 4x40 32x32 48x48 256x256 pixels"),
    ("not-stripped", not_stripped, "its symbols are not stripped"),
]
for name, patch, reason in faults:
    pe, image = load()
    before = bytes(image)
    patch(pe, image)
    assert bytes(image) != before, name
    with open(f"{work}/{name}.exe", "wb") as copy:
        copy.write(image)
    print(f"{name}\t{reason}")
PYTHON
) || fail "the faulty copies could not be made: $faults"

while IFS=$'\t' read -r fault reason; do
    status=0
    output=$(bash "$here/check-windows-release.sh" "$work/$fault.exe" 2>&1) || status=$?
    if [ "$status" -ne 1 ] || ! grep -Fq -- "$reason" <<<"$output"; then
        fail "a copy with the fault $fault: expected status 1 and \"$reason\"," \
            "got status $status: $output"
    fi
    echo "test-check-windows-release: $fault: refused (${output#*.exe: })"
done <<<"$faults"
