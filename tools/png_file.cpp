// PNG layout written here, every integer big-endian:
//
//   signature        8 bytes: 137 'P' 'N' 'G' CR LF 26 LF
//   chunks           each: its data's length (4 bytes), its type (4 letters), its data, and the
//                    CRC-32 of type and data (4 bytes)
//     IHDR           width, height (4 bytes each), bit depth 8, colour type 3 (palette),
//                    compression 0, filter method 0, no interlace
//     PLTE           the palette's entries, red, green, blue each
//     IDAT           the rows as a zlib stream: each row its filter type 0 (none) and its
//                    palette indices, top row first
//     IEND           no data
//
// The zlib stream and the chunks' CRC-32 are zlib's own (Debian's zlib1g-dev, a library of
// the build machine: make-icon runs only there), at its best compression; filters would not help
// a palette's indices, which are no samples to predict.
#include "tools/png_file.h"

#include <zlib.h>

#include <array>
#include <cassert>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace missionfix::icons {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {137, 'P', 'N', 'G', 13, 10, 26, 10};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kPaletteColour = 3;
constexpr std::uint8_t kNoFilter = 0;

void putU32be(std::vector<std::byte>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::byte>(value >> shift & 0xFF));
    }
}

// PNG's CRC-32 (that of zip and of ISO 3309) of the bytes from `begin` to the end of `bytes`.
std::uint32_t crc32Of(const std::vector<std::byte>& bytes, std::size_t begin) {
    const auto* data = reinterpret_cast<const Bytef*>(bytes.data() + begin);
    return static_cast<std::uint32_t>(
        crc32(crc32(0L, Z_NULL, 0), data, static_cast<uInt>(bytes.size() - begin)));
}

void putChunk(std::vector<std::byte>& out, std::string_view type,
              const std::vector<std::byte>& data) {
    putU32be(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeAt = out.size();
    for (const char letter : type) {
        out.push_back(static_cast<std::byte>(letter));
    }
    out.insert(out.end(), data.begin(), data.end());
    putU32be(out, crc32Of(out, typeAt));
}

// The zlib stream of `data` at zlib's best compression: the same bytes from the same zlib.
std::vector<std::byte> zlibStream(const std::vector<std::uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::byte> out(size);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, data.data(),
                  static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("zlib cannot compress the picture's rows");
    }
    out.resize(size);
    return out;
}

} // namespace

std::vector<std::byte> pngFile(const IconImage& image) {
    assert(image.side > 0 && !image.palette.empty() && image.palette.size() <= kIconPaletteEntries);
    const auto side = static_cast<std::size_t>(image.side);
    assert(image.pixels.size() == side * side);

    std::vector<std::byte> header;
    putU32be(header, static_cast<std::uint32_t>(side));
    putU32be(header, static_cast<std::uint32_t>(side));
    for (const std::uint8_t field :
         {kBitDepth, kPaletteColour, std::uint8_t{0}, std::uint8_t{0}, std::uint8_t{0}}) {
        header.push_back(static_cast<std::byte>(field));
    }
    std::vector<std::byte> palette;
    for (const samples::Rgb& colour : image.palette) {
        for (const int channel : {colour.red, colour.green, colour.blue}) {
            palette.push_back(static_cast<std::byte>(channel));
        }
    }
    std::vector<std::uint8_t> rows;
    rows.reserve((side + 1) * side);
    for (std::size_t y = 0; y < side; ++y) {
        rows.push_back(kNoFilter);
        const auto row = image.pixels.begin() + static_cast<std::ptrdiff_t>(y * side);
        rows.insert(rows.end(), row, row + static_cast<std::ptrdiff_t>(side));
    }

    std::vector<std::byte> file;
    for (const std::uint8_t byte : kSignature) {
        file.push_back(static_cast<std::byte>(byte));
    }
    putChunk(file, "IHDR", header);
    putChunk(file, "PLTE", palette);
    putChunk(file, "IDAT", zlibStream(rows));
    putChunk(file, "IEND", {});
    return file;
}

} // namespace missionfix::icons
