// Icon images read back the way Windows reads them, apart from the writer in tools/: the
// device-independent bitmap that an icon file holds for each image, and that a Windows
// program's resources hold as one RT_ICON each.
//
//   BITMAPINFOHEADER  40 bytes: size, width, height (twice the image's: colour rows, then
//                     mask rows), planes, bits per pixel, compression, image size, ...
//   palette           2^bits entries of blue, green, red, 0 (when "colours used" is 0)
//   colour pixels     bottom row first, rows padded to 4 bytes
//   AND mask          one bit per pixel, bottom row first, rows padded to 4 bytes
//
// Only 8-bit images are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace missionfix::testing {

struct ReadIconImage {
    std::int32_t headerWidth = 0;
    std::int32_t headerHeight = 0; // twice the image's height
    std::uint16_t bitCount = 0;
    std::size_t byteSize = 0; // header, palette, colour rows and mask, as the header gives them
    std::vector<std::uint32_t> palette; // 0xRRGGBB
    std::vector<std::uint8_t> pixels;   // palette indices, top row first
    std::vector<bool> maskBits;         // top row first; true lets the background through
    bool paddingIsZero = true;          // every byte after the end of a row, and palette byte 3
    // The image's bytes from the header up to the end of its colour rows, which with a file
    // header and the height halved make an ordinary bitmap.
    std::span<const std::byte> headerToColourRows;

    int side() const { return headerWidth; }
    std::uint32_t colourAt(std::size_t pixel) const { return palette.at(pixels.at(pixel)); }
};

// Throws std::runtime_error when the bytes hold no 8-bit icon image or too few bytes for it.
ReadIconImage readIconImage(std::span<const std::byte> bytes);

// The image as an 8-bit BMP file, top row at the top: to look at it in any picture viewer.
std::vector<std::byte> bitmapFileOf(const ReadIconImage& image);

} // namespace missionfix::testing
