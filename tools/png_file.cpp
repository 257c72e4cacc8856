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
// The zlib stream (RFC 1950) is its two-byte header, one deflate block (RFC 1951) with the
// fixed codes, and the Adler-32 of the rows. The icon's rows are bands and runs of a few
// colours, so the block is made of what repeats at two distances only: the byte before (a run)
// and the byte one row above (a row much like the last); a longest match at either, greedily,
// takes the picture of 512 pixels from 257 KiB of rows to 8.4 KiB.
#include "tools/png_file.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <string_view>

namespace missionfix::icons {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {137, 'P', 'N', 'G', 13, 10, 26, 10};
constexpr std::uint8_t kBitDepth = 8;
constexpr std::uint8_t kPaletteColour = 3;
constexpr std::uint8_t kNoFilter = 0;

// Deflate's lengths and distances: the first of each code and its extra bits (RFC 1951, 3.2.5).
constexpr int kShortestMatch = 3;
constexpr int kLongestMatch = 258;
constexpr std::array<int, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                             15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                             67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,
                                               17,   25,   33,   49,   65,   97,    129,   193,
                                               257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                               4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kWindow = 32768;
constexpr int kEndOfBlock = 256;

void putU32be(std::vector<std::byte>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::byte>(value >> shift & 0xFF));
    }
}

const std::array<std::uint32_t, 256>& crcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> made{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) != 0 ? 0xEDB88320U ^ (c >> 1) : c >> 1;
            }
            made[n] = c;
        }
        return made;
    }();
    return table;
}

// PNG's CRC-32 (that of zip and of ISO 3309) of the bytes from `begin` to the end of `bytes`.
std::uint32_t crc32Of(const std::vector<std::byte>& bytes, std::size_t begin) {
    std::uint32_t c = 0xFFFFFFFFU;
    for (std::size_t i = begin; i < bytes.size(); ++i) {
        c = crcTable()[(c ^ std::to_integer<std::uint32_t>(bytes[i])) & 0xFF] ^ (c >> 8);
    }
    return c ^ 0xFFFFFFFFU;
}

std::uint32_t adler32Of(const std::vector<std::uint8_t>& bytes) {
    constexpr std::uint32_t kModulus = 65521;
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : bytes) {
        a = (a + byte) % kModulus;
        b = (b + a) % kModulus;
    }
    return b << 16 | a;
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

// Deflate's bits: numbers from their least significant bit, Huffman codes from their most.
class BitWriter {
  public:
    explicit BitWriter(std::vector<std::byte>& out) : out_(out) {}

    void number(std::uint32_t value, int bits) {
        held_ |= value << count_;
        count_ += bits;
        while (count_ >= 8) {
            out_.push_back(static_cast<std::byte>(held_ & 0xFF));
            held_ >>= 8;
            count_ -= 8;
        }
    }

    void code(std::uint32_t value, int bits) {
        std::uint32_t reversed = 0;
        for (int i = 0; i < bits; ++i) {
            reversed = reversed << 1 | (value >> i & 1);
        }
        number(reversed, bits);
    }

    void finish() {
        if (count_ > 0) {
            number(0, 8 - count_);
        }
    }

  private:
    std::vector<std::byte>& out_;
    std::uint32_t held_ = 0;
    int count_ = 0;
};

// A literal or length symbol in the fixed code (RFC 1951, 3.2.6).
void putSymbol(BitWriter& bits, int symbol) {
    if (symbol < 144) {
        bits.code(static_cast<std::uint32_t>(0x30 + symbol), 8);
    } else if (symbol < 256) {
        bits.code(static_cast<std::uint32_t>(0x190 + symbol - 144), 9);
    } else if (symbol < 280) {
        bits.code(static_cast<std::uint32_t>(symbol - 256), 7);
    } else {
        bits.code(static_cast<std::uint32_t>(0xC0 + symbol - 280), 8);
    }
}

// The last entry of `bases` that is at most `value`.
template <std::size_t N>
std::size_t codeOf(const std::array<int, N>& bases, int value) {
    std::size_t code = N - 1;
    while (bases[code] > value) {
        --code;
    }
    return code;
}

void putMatch(BitWriter& bits, int length, int distance) {
    const std::size_t lengthCode = codeOf(kLengthBase, length);
    putSymbol(bits, 257 + static_cast<int>(lengthCode));
    bits.number(static_cast<std::uint32_t>(length - kLengthBase[lengthCode]),
                kLengthExtra[lengthCode]);
    const std::size_t distanceCode = codeOf(kDistanceBase, distance);
    bits.code(static_cast<std::uint32_t>(distanceCode), 5);
    bits.number(static_cast<std::uint32_t>(distance - kDistanceBase[distanceCode]),
                kDistanceExtra[distanceCode]);
}

// How many bytes from `at` repeat those `distance` before them, up to deflate's longest match.
int matchAt(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t distance) {
    if (distance > at) {
        return 0;
    }
    int length = 0;
    while (length < kLongestMatch && at + static_cast<std::size_t>(length) < data.size() &&
           data[at + static_cast<std::size_t>(length)] ==
               data[at + static_cast<std::size_t>(length) - distance]) {
        ++length;
    }
    return length;
}

// The zlib stream of `data`, whose rows are `stride` bytes each.
std::vector<std::byte> zlibStream(const std::vector<std::uint8_t>& data, std::size_t stride) {
    assert(stride <= static_cast<std::size_t>(kWindow));
    // Deflate with a window of 32 KiB, no dictionary, the check bits making the header a
    // multiple of 31.
    std::vector<std::byte> out{std::byte{0x78}, std::byte{0x01}};
    BitWriter bits(out);
    bits.number(1, 1); // the last block
    bits.number(1, 2); // of the fixed codes
    for (std::size_t at = 0; at < data.size();) {
        int length = 0;
        std::size_t distance = 0;
        for (const std::size_t candidate : {std::size_t{1}, stride}) {
            const int found = matchAt(data, at, candidate);
            if (found > length) {
                length = found;
                distance = candidate;
            }
        }
        if (length >= kShortestMatch) {
            putMatch(bits, length, static_cast<int>(distance));
            at += static_cast<std::size_t>(length);
        } else {
            putSymbol(bits, data[at]);
            ++at;
        }
    }
    putSymbol(bits, kEndOfBlock);
    bits.finish();
    putU32be(out, adler32Of(data));
    return out;
}

} // namespace

std::vector<std::byte> pngFile(const IconImage& image) {
    assert(image.side > 0 && !image.palette.empty() &&
           image.palette.size() <= kIconPaletteEntries);
    const auto side = static_cast<std::size_t>(image.side);
    assert(image.pixels.size() == side * side);

    std::vector<std::byte> header;
    putU32be(header, static_cast<std::uint32_t>(side));
    putU32be(header, static_cast<std::uint32_t>(side));
    for (const std::uint8_t field : {kBitDepth, kPaletteColour, std::uint8_t{0},
                                     std::uint8_t{0}, std::uint8_t{0}}) {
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
    putChunk(file, "IDAT", zlibStream(rows, side + 1));
    putChunk(file, "IEND", {});
    return file;
}

} // namespace missionfix::icons
