#include "tests/support/icon_image.h"

#include "text/little_endian.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace missionfix::testing {

namespace {

constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPaletteEntrySize = 4;
constexpr std::size_t kRowAlignment = 4;
constexpr std::size_t kBmpFileHeaderSize = 14;
constexpr std::uint16_t kReadableBitCount = 8;
static_assert(kBmpFileHeaderSize + kInfoHeaderSize == 54);

constexpr std::size_t padded(std::size_t bytes) {
    return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

void need(std::span<const std::byte> bytes, std::size_t count, const char* what) {
    if (bytes.size() < count) {
        throw std::runtime_error(std::string("icon image too short for its ") + what + ": " +
                                 std::to_string(bytes.size()) + " bytes, " + std::to_string(count) +
                                 " needed");
    }
}

bool allZero(std::span<const std::byte> bytes) {
    for (const std::byte b : bytes) {
        if (b != std::byte{0}) {
            return false;
        }
    }
    return true;
}

} // namespace

ReadIconImage readIconImage(std::span<const std::byte> bytes) {
    need(bytes, kInfoHeaderSize, "header");
    ReadIconImage image;
    const std::byte* header = bytes.data();
    image.headerWidth = text::getI32le(header + 4);
    image.headerHeight = text::getI32le(header + 8);
    image.bitCount = text::getU16le(header + 14);
    const std::uint32_t coloursUsed = text::getU32le(header + 32);
    if (text::getU32le(header) != kInfoHeaderSize || image.bitCount != kReadableBitCount ||
        text::getU32le(header + 16) != 0) {
        throw std::runtime_error("not an uncompressed 8-bit image with a 40-byte header");
    }
    if (image.headerWidth < 1 || image.headerWidth > 256 ||
        image.headerHeight != 2 * image.headerWidth) {
        throw std::runtime_error("header width " + std::to_string(image.headerWidth) +
                                 " and height " + std::to_string(image.headerHeight) +
                                 " are no square icon's");
    }
    const auto side = static_cast<std::size_t>(image.headerWidth);
    const std::size_t entries = coloursUsed != 0 ? coloursUsed : 256;
    const std::size_t colourRow = padded(side);
    const std::size_t maskRow = padded((side + 7) / 8);
    const std::size_t paletteAt = kInfoHeaderSize;
    const std::size_t pixelsAt = paletteAt + entries * kPaletteEntrySize;
    const std::size_t maskAt = pixelsAt + colourRow * side;
    image.byteSize = maskAt + maskRow * side;
    need(bytes, image.byteSize, "palette, pixels and mask");
    image.headerToColourRows = bytes.first(maskAt);

    for (std::size_t i = 0; i < entries; ++i) {
        const std::byte* entry = bytes.data() + paletteAt + i * kPaletteEntrySize;
        image.palette.push_back(std::to_integer<std::uint32_t>(entry[2]) << 16 |
                                std::to_integer<std::uint32_t>(entry[1]) << 8 |
                                std::to_integer<std::uint32_t>(entry[0]));
        image.paddingIsZero = image.paddingIsZero && entry[3] == std::byte{0};
    }
    for (std::size_t y = 0; y < side; ++y) {
        const std::size_t fromBottom = side - 1 - y;
        const auto row = bytes.subspan(pixelsAt + fromBottom * colourRow, colourRow);
        for (std::size_t x = 0; x < side; ++x) {
            image.pixels.push_back(std::to_integer<std::uint8_t>(row[x]));
        }
        const auto mask = bytes.subspan(maskAt + fromBottom * maskRow, maskRow);
        for (std::size_t x = 0; x < side; ++x) {
            image.maskBits.push_back(
                ((std::to_integer<unsigned>(mask[x / 8]) >> (7 - x % 8)) & 1) != 0);
        }
        image.paddingIsZero = image.paddingIsZero && allZero(row.subspan(side)) &&
                              allZero(mask.subspan((side + 7) / 8));
    }
    return image;
}

std::vector<std::byte> bitmapFileOf(const ReadIconImage& image) {
    const std::span<const std::byte> dib = image.headerToColourRows;
    const std::size_t fileSize = kBmpFileHeaderSize + dib.size();
    const std::size_t pixelsAt =
        kBmpFileHeaderSize + kInfoHeaderSize + image.palette.size() * kPaletteEntrySize;
    std::vector<std::byte> file(fileSize);
    file[0] = std::byte{'B'};
    file[1] = std::byte{'M'};
    text::putU32le(file.data() + 2, static_cast<std::uint32_t>(fileSize));
    text::putU32le(file.data() + 10, static_cast<std::uint32_t>(pixelsAt));
    std::copy(dib.begin(), dib.end(), file.begin() + kBmpFileHeaderSize);
    std::byte* header = file.data() + kBmpFileHeaderSize;
    text::putI32le(header + 8, image.headerWidth); // the colour rows alone
    text::putU32le(header + 20, static_cast<std::uint32_t>(fileSize - pixelsAt));
    return file;
}

} // namespace missionfix::testing
