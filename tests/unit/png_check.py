#!/usr/bin/env python3
"""make-icon's PNG files read back by a reader of their own: Python's zlib, not the writer's.

    png_check.py MAKE_ICON PNG_CASES WORK

Each PNG file is read chunk by chunk against the PNG format: the signature; each chunk's length,
type and CRC-32; IHDR, PLTE, one IDAT and IEND in that order and nothing after; the header (the
side, 8 bits, a palette, compression, filter and interlace methods 0); the palette; the IDAT's
zlib header (deflate with a 32 KiB window, no dictionary) and its stream inflated to its end, the
Adler-32 checked, nothing left over; every row unfiltered; and every pixel against the picture
the writer was given. The pictures are png-cases' table (PNG_CASES --cases) and the program's
icon at the sides the page's manifest and the icon file name (make-icon --png SIDE, against the
icon's painter: PNG_CASES --icon SIDE), whose deflate must take less than an eighth of their
rows. make-icon must write the same bytes twice. Exit status 0 when every file reads back, 1
when one does not, 77 (skipped) without Python's zlib module.
"""

import pathlib
import shutil
import struct
import subprocess
import sys

try:
    import zlib
except ImportError:
    print("png_check: SKIPPED: this Python has no zlib module to read the PNG files with")
    sys.exit(77)

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHUNK_ORDER = ["IHDR", "PLTE", "IDAT", "IEND"]
ICON_SIDES = [192, 256, 512]


class Picture:
    """A square picture of palette indices, as a .pixels file of png-cases holds it."""

    def __init__(self, data):
        self.side, entries = struct.unpack_from("<II", data)
        self.palette = [tuple(data[8 + 3 * i : 11 + 3 * i]) for i in range(entries)]
        self.pixels = data[8 + 3 * entries :]
        if len(self.pixels) != self.side * self.side:
            raise ValueError(f"{len(self.pixels)} pixels for a side of {self.side}")


def chunks_of(png, faults):
    """The chunks of a PNG file as (type, data), each against its CRC-32."""
    if png[:8] != SIGNATURE:
        faults.append(f"the signature is {png[:8].hex()}")
        return []
    chunks = []
    at = 8
    while at < len(png):
        if at + 12 > len(png):
            faults.append(f"{len(png) - at} bytes after chunk {len(chunks)}, too few for a chunk")
            break
        (length,) = struct.unpack_from(">I", png, at)
        end = at + 12 + length
        if end > len(png):
            faults.append(f"chunk {len(chunks)} of {length} bytes runs past the file's end")
            break
        typed = png[at + 4 : at + 8 + length]
        kind = typed[:4].decode("latin-1")
        (crc,) = struct.unpack_from(">I", png, at + 8 + length)
        if crc != zlib.crc32(typed):
            faults.append(f"{kind}'s CRC-32 is {crc:08x}, its type and data give {zlib.crc32(typed):08x}")
        chunks.append((kind, typed[4:]))
        at = end
    return chunks


def rows_of(stream, faults):
    """The IDAT's zlib stream inflated: zlib checks its Adler-32 at the end."""
    if len(stream) < 2:
        faults.append("IDAT holds no zlib header")
        return b""
    method, flags = stream[0], stream[1]
    if method != 0x78:
        faults.append(f"the zlib header's first byte is {method:02x}, not deflate with a 32 KiB window")
    if (method << 8 | flags) % 31 != 0:
        faults.append(f"the zlib header {method:02x}{flags:02x} is no multiple of 31")
    if flags & 0x20:
        faults.append("the zlib stream asks for a dictionary")
    inflater = zlib.decompressobj()
    try:
        rows = inflater.decompress(stream) + inflater.flush()
    except zlib.error as error:
        faults.append(f"the rows do not inflate: {error}")
        return b""
    if not inflater.eof:
        faults.append("the zlib stream ends before its last block and Adler-32")
    if inflater.unused_data:
        faults.append(f"{len(inflater.unused_data)} bytes follow the zlib stream in IDAT")
    return rows


def compare_pixels(rows, picture, faults):
    side = picture.side
    if len(rows) != (side + 1) * side:
        faults.append(f"the rows inflate to {len(rows)} bytes, not {(side + 1) * side}")
        return
    wrong = []
    for y in range(side):
        row = rows[y * (side + 1) : (y + 1) * (side + 1)]
        if row[0] != 0:
            faults.append(f"row {y} has filter type {row[0]}: the writer leaves its rows unfiltered")
            return
        expected = picture.pixels[y * side : (y + 1) * side]
        if row[1:] != expected:
            x = next(i for i in range(side) if row[1 + i] != expected[i])
            wrong.append(f"({x}, {y}) is {row[1 + x]}, drawn {expected[x]}")
    if wrong:
        faults.append(f"rows differing from the picture: {len(wrong)}, the first at pixel {wrong[0]}")


def check_png(png, picture):
    """The faults found reading `png` against `picture`, and the size of its deflate."""
    faults = []
    chunks = chunks_of(png, faults)
    kinds = [kind for kind, _ in chunks]
    if kinds != CHUNK_ORDER:
        faults.append(f"the chunks are {kinds}, not {CHUNK_ORDER}")
        return faults, 0
    header, palette, stream, end = (data for _, data in chunks)
    if len(header) != 13:
        faults.append(f"IHDR holds {len(header)} bytes, not 13")
    else:
        width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", header)
        if (width, height) != (picture.side, picture.side):
            faults.append(f"the header says {width} x {height}, the picture is {picture.side} square")
        if (depth, colour, compression, filtering, interlace) != (8, 3, 0, 0, 0):
            faults.append(
                f"the header says depth {depth}, colour type {colour}, compression {compression},"
                f" filter method {filtering}, interlace {interlace}: not 8 bits of a palette, methods 0"
            )
    entries = [tuple(palette[i : i + 3]) for i in range(0, len(palette) - len(palette) % 3, 3)]
    if len(palette) % 3 != 0:
        faults.append(f"PLTE holds {len(palette)} bytes, no whole number of entries")
    if len(entries) != len(picture.palette):
        faults.append(f"PLTE holds {len(entries)} entries, the picture's palette {len(picture.palette)}")
    elif entries != picture.palette:
        i = next(i for i, entry in enumerate(entries) if entry != picture.palette[i])
        faults.append(f"PLTE's entry {i} is {entries[i]}, the picture's {picture.palette[i]}")
    if end:
        faults.append(f"IEND holds {len(end)} bytes")
    compare_pixels(rows_of(stream, faults), picture, faults)
    return faults, len(stream)


def run(command):
    subprocess.run([str(word) for word in command], check=True)


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    make_icon, png_cases, work = (pathlib.Path(argument) for argument in sys.argv[1:])
    shutil.rmtree(work, ignore_errors=True)
    (work / "cases").mkdir(parents=True)
    print(
        f"png_check: {make_icon} and {png_cases} (the writer of this build), read back by"
        f" Python {sys.version.split()[0]} ({sys.executable}) with zlib {zlib.ZLIB_RUNTIME_VERSION}"
    )
    run([png_cases, "--cases", work / "cases"])
    pairs = [(path, path.with_suffix(".pixels")) for path in sorted((work / "cases").glob("*.png"))]
    icons = []
    for side in ICON_SIDES:
        png = work / f"icon-{side}.png"
        run([make_icon, "--png", side, png])
        run([png_cases, "--icon", side, png.with_suffix(".pixels")])
        pairs.append((png, png.with_suffix(".pixels")))
        icons.append(png)

    failed = 0
    for png_path, pixels_path in pairs:
        png = png_path.read_bytes()
        picture = Picture(pixels_path.read_bytes())
        faults, deflated = check_png(png, picture)
        rows = (picture.side + 1) * picture.side
        if png_path in icons and deflated * 8 >= rows:
            faults.append(f"its deflate takes {deflated} bytes for {rows} of rows, an eighth or more")
        name = png_path.name
        for fault in faults:
            print(f"png_check: {name}: {fault}", file=sys.stderr)
        failed += bool(faults)
        print(
            f"png_check: {name}: {'FAILED' if faults else 'reads back'}, {picture.side} px,"
            f" {len(picture.palette)} colours, {len(png)} bytes ({deflated} of deflate for {rows} of rows)"
        )

    again = work / "again.png"
    run([make_icon, "--png", ICON_SIDES[-1], again])
    if again.read_bytes() != icons[-1].read_bytes():
        print(f"png_check: make-icon --png {ICON_SIDES[-1]} wrote other bytes the second time", file=sys.stderr)
        failed += 1

    print(f"png_check: {len(pairs)} PNG files, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
