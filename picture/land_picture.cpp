// BMP layout written here, all integers little-endian:
//
//   0     14 bytes  file header (BITMAPFILEHEADER)
//   14    40 bytes  information header (BITMAPINFOHEADER)
//   54    1024      palette: 256 entries of blue, green, red, 0
//   1078  1336320   pixels: 696 rows of 1920 bytes, bottom row first
//
// Palette entry 0 is black, entries 1 to 64 are the land palette, the rest black, so a land
// pixel v in 1..64 shows land palette entry v - 1.
#include "picture/land_picture.h"

#include "mission/chunk.h"
#include "stream/errors.h"
#include "stream/stream.h"
#include "text/little_endian.h"

#include <algorithm>
#include <array>
#include <vector>

namespace missionfix {

namespace {

constexpr std::size_t kBmpFileHeaderSize = 14;
constexpr std::size_t kBmpInfoHeaderSize = 40;
constexpr std::size_t kBmpHeaderSize = kBmpFileHeaderSize + kBmpInfoHeaderSize;
constexpr std::size_t kBmpPaletteEntries = 256;
constexpr std::size_t kBmpPaletteSize = kBmpPaletteEntries * 4;
constexpr std::size_t kBmpPixelOffset = kBmpHeaderSize + kBmpPaletteSize;
constexpr std::size_t kBmpFileSize = kBmpPixelOffset + kLandPixelsSize;
constexpr std::uint32_t kPixelsPerMetre = 2834; // 72 dots per inch
constexpr std::uint16_t kBitsPerPixel = 8;

static_assert(kBmpHeaderSize == 54);
static_assert(kBmpPixelOffset == 1078);
static_assert(kBmpFileSize == 1337398);

// Rows go out in blocks of this many, read in one piece and reversed in memory.
constexpr std::size_t kRowsPerBlock = TStream::kCopyPieceSize / kLandWidth;
static_assert(kRowsPerBlock == 32);

using HeaderAndPalette = std::array<std::byte, kBmpPixelOffset>;

void writeBmpHeader(std::byte* out) {
    out[0] = std::byte{'B'};                      //  0: type
    out[1] = std::byte{'M'};                      //
    text::putU32le(out + 2, kBmpFileSize);        //  2: file size
    text::putU16le(out + 6, 0);                   //  6: reserved
    text::putU16le(out + 8, 0);                   //  8: reserved
    text::putU32le(out + 10, kBmpPixelOffset);    // 10: offset of the pixels
    text::putU32le(out + 14, kBmpInfoHeaderSize); // 14: information header size
    text::putU32le(out + 18, kLandWidth);         // 18: width
    text::putU32le(out + 22, kLandHeight);        // 22: height, bottom-up
    text::putU16le(out + 26, 1);                  // 26: planes
    text::putU16le(out + 28, kBitsPerPixel);      // 28: bits per pixel
    text::putU32le(out + 30, 0);                  // 30: compression: none
    text::putU32le(out + 34, kLandPixelsSize);    // 34: image size
    text::putU32le(out + 38, kPixelsPerMetre);    // 38: horizontal resolution
    text::putU32le(out + 42, kPixelsPerMetre);    // 42: vertical resolution
    text::putU32le(out + 46, 0);                  // 46: colours used
    text::putU32le(out + 50, 0);                  // 50: important colours
}

// Land palette triples are red, green, blue; BMP entries are blue, green, red, 0.
void readPaletteInto(TStream& repaired, std::byte* bmpPalette) {
    std::array<std::byte, kLandPaletteSize> land{};
    repaired.readBuffer(land.data(), land.size());
    std::byte* entry = bmpPalette + 4; // entry 0 stays black
    for (std::size_t i = 0; i < kLandPaletteEntries; ++i, entry += 4) {
        entry[0] = land[3 * i + 2];
        entry[1] = land[3 * i + 1];
        entry[2] = land[3 * i];
        entry[3] = std::byte{0};
    }
}

// Land rows are stored top row first and BMP rows bottom row first, so the land's last row
// goes out first. Each block of rows is read with one call and written with one call.
void copyRowsBottomUp(TStream& repaired, TStream& picture) {
    std::vector<std::byte> block(kRowsPerBlock * kLandWidth);
    std::vector<std::byte> reversed(block.size());
    const auto pixelsStart = -static_cast<std::int64_t>(kLandPixelsSize);
    for (std::size_t rowsDone = 0; rowsDone < kLandHeight; rowsDone += kRowsPerBlock) {
        const std::size_t rows = std::min(kRowsPerBlock, kLandHeight - rowsDone);
        const std::size_t firstRow = kLandHeight - rowsDone - rows;
        repaired.seek(pixelsStart + static_cast<std::int64_t>(firstRow * kLandWidth),
                      SeekOrigin::end);
        repaired.readBuffer(block.data(), rows * kLandWidth);
        for (std::size_t r = 0; r < rows; ++r) {
            std::copy_n(block.begin() + static_cast<std::ptrdiff_t>((rows - 1 - r) * kLandWidth),
                        kLandWidth, reversed.begin() + static_cast<std::ptrdiff_t>(r * kLandWidth));
        }
        picture.writeBuffer(reversed.data(), rows * kLandWidth);
    }
}

} // namespace

void exportLandPicture(TStream& repaired, TStream& picture) {
    // A copy too short to hold the land data would give a picture of the wrong bytes.
    if (repaired.size() < static_cast<std::int64_t>(kFixedLandBodySize)) {
        throw EReadError();
    }
    repaired.seek(-static_cast<std::int64_t>(kFixedLandBodySize), SeekOrigin::end);

    HeaderAndPalette headerAndPalette{};
    writeBmpHeader(headerAndPalette.data());
    readPaletteInto(repaired, headerAndPalette.data() + kBmpHeaderSize);
    picture.writeBuffer(headerAndPalette);
    copyRowsBottomUp(repaired, picture);
}

} // namespace missionfix
