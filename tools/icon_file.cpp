// Icon file layout written here, all integers little-endian:
//
//   ICONDIR           6 bytes: reserved (0), type (1: icon), number of images
//   ICONDIRENTRY     16 bytes per image: width and height (one byte each, 0 meaning 256),
//                    colour count (0: 256 or more), reserved, planes, bits per pixel, the
//                    image's byte count and its offset in the file
//   the images, in the order of their entries, each a device-independent bitmap:
//     BITMAPINFOHEADER  40 bytes; its height is twice the image's, for the colour pixels and
//                       the mask that follow
//     palette           256 entries of blue, green, red, 0
//     colour pixels     one byte per pixel, bottom row first, rows padded to 4 bytes
//     AND mask          one bit per pixel, bottom row first, rows padded to 4 bytes; a 0 bit
//                       shows the colour pixel, a 1 bit lets the background through
//
// Every mask bit is 0: the pictures are opaque squares. The mask stays in the file, since
// Windows reads it whatever the colour depth.
#include "tools/icon_file.h"

#include "text/little_endian.h"

#include <cassert>

namespace missionfix::icons {

namespace {

constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kIconDirEntrySize = 16;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPaletteSize = kIconPaletteEntries * 4;
constexpr std::uint16_t kIconType = 1;
constexpr std::uint16_t kBitsPerPixel = 8;
constexpr std::size_t kRowAlignment = 4;

constexpr std::size_t padded(std::size_t bytes) {
    return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
}

constexpr std::size_t colourRowSize(std::size_t side) {
    return padded(side);
}

constexpr std::size_t maskRowSize(std::size_t side) {
    return padded((side + 7) / 8);
}

constexpr std::size_t pixelBytes(std::size_t side) {
    return (colourRowSize(side) + maskRowSize(side)) * side;
}

constexpr std::size_t imageSize(std::size_t side) {
    return kInfoHeaderSize + kPaletteSize + pixelBytes(side);
}

static_assert(kPaletteSize == 1024);
static_assert(imageSize(16) == 1384);   // 40 + 1024 + 16 rows of 16 + 16 mask rows of 4
static_assert(imageSize(32) == 2216);   // 40 + 1024 + 32 rows of 32 + 32 mask rows of 4
static_assert(imageSize(48) == 3752);   // 40 + 1024 + 48 rows of 48 + 48 mask rows of 8
static_assert(imageSize(256) == 74792); // 40 + 1024 + 256 rows of 256 + 256 mask rows of 32
static_assert(imageSize(5) == 1124);    // 40 + 1024 + 5 rows of 8 + 5 mask rows of 4
// The program's icon: the directory, then its images of 16, 32, 48 and 256 pixels.
static_assert(kIconDirSize + 4 * kIconDirEntrySize + 1384 + 2216 + 3752 + 74792 == 82214);

// The directory's one-byte width and height cannot hold 256, which it writes as 0.
std::byte sideByte(int side) {
    return static_cast<std::byte>(side == kLargestIconSide ? 0 : side);
}

void writeIconDir(std::byte* out, std::size_t count) {
    text::putU16le(out + 0, 0);                                 // reserved
    text::putU16le(out + 2, kIconType);                         // type
    text::putU16le(out + 4, static_cast<std::uint16_t>(count)); // number of images
}

void writeDirEntry(std::byte* out, int side, std::size_t offset) {
    const auto bytes = static_cast<std::uint32_t>(imageSize(static_cast<std::size_t>(side)));
    out[0] = sideByte(side);                                      //  0: width
    out[1] = sideByte(side);                                      //  1: height
    out[2] = std::byte{0};                                        //  2: colour count
    out[3] = std::byte{0};                                        //  3: reserved
    text::putU16le(out + 4, 1);                                   //  4: planes
    text::putU16le(out + 6, kBitsPerPixel);                       //  6: bits per pixel
    text::putU32le(out + 8, bytes);                               //  8: the image's byte count
    text::putU32le(out + 12, static_cast<std::uint32_t>(offset)); // 12: the image's offset
}

void writeInfoHeader(std::byte* out, int side) {
    const auto size = static_cast<std::size_t>(side);
    text::putU32le(out + 0, kInfoHeaderSize);                               // header size
    text::putI32le(out + 4, side);                                          // width
    text::putI32le(out + 8, 2 * side);                                      // colour rows and mask
    text::putU16le(out + 12, 1);                                            // planes
    text::putU16le(out + 14, kBitsPerPixel);                                // bits per pixel
    text::putU32le(out + 16, 0);                                            // compression: none
    text::putU32le(out + 20, static_cast<std::uint32_t>(pixelBytes(size))); // image size
    text::putU32le(out + 24, 0);                                            // horizontal resolution
    text::putU32le(out + 28, 0);                                            // vertical resolution
    text::putU32le(out + 32, 0);                                            // colours used: all
    text::putU32le(out + 36, 0);                                            // important colours
}

void writePalette(std::byte* out, const std::vector<samples::Rgb>& palette) {
    for (const samples::Rgb& colour : palette) {
        out[0] = static_cast<std::byte>(colour.blue);
        out[1] = static_cast<std::byte>(colour.green);
        out[2] = static_cast<std::byte>(colour.red);
        out[3] = std::byte{0};
        out += 4;
    }
}

// The mask is left as the buffer holds it, all zeros.
void writeColourRows(std::byte* out, const IconImage& image) {
    const auto side = static_cast<std::size_t>(image.side);
    for (std::size_t row = 0; row < side; ++row) {
        const std::size_t fromTop = side - 1 - row;
        for (std::size_t x = 0; x < side; ++x) {
            out[row * colourRowSize(side) + x] =
                static_cast<std::byte>(image.pixels[fromTop * side + x]);
        }
    }
}

void writeImage(std::byte* out, const IconImage& image) {
    writeInfoHeader(out, image.side);
    writePalette(out + kInfoHeaderSize, image.palette);
    writeColourRows(out + kInfoHeaderSize + kPaletteSize, image);
}

} // namespace

std::vector<std::byte> iconFile(const std::vector<IconImage>& images) {
    assert(images.size() <= 0xFFFF);
    std::size_t fileSize = kIconDirSize + kIconDirEntrySize * images.size();
    for (const IconImage& image : images) {
        assert(image.side >= 1 && image.side <= kLargestIconSide);
        assert(image.palette.size() <= kIconPaletteEntries);
        assert(image.pixels.size() == static_cast<std::size_t>(image.side * image.side));
        fileSize += imageSize(static_cast<std::size_t>(image.side));
    }
    std::vector<std::byte> file(fileSize); // zeros: unused palette entries and the mask
    writeIconDir(file.data(), images.size());
    std::size_t offset = kIconDirSize + kIconDirEntrySize * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        writeDirEntry(file.data() + kIconDirSize + kIconDirEntrySize * i, images[i].side, offset);
        writeImage(file.data() + offset, images[i]);
        offset += imageSize(static_cast<std::size_t>(images[i].side));
    }
    assert(offset == file.size());
    return file;
}

} // namespace missionfix::icons
