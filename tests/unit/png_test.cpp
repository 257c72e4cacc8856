// The PNG writer, read back by the test's own reader: the chunks and their CRCs, the header and
// the palette, and the rows inflated by a decoder of deflate's stored and fixed blocks written
// here from RFC 1951, compared with the picture pixel for pixel.
#include "gtest/gtest.h"

#include "tools/icon_picture.h"
#include "tools/png_file.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using missionfix::icons::IconImage;

// The first byte goes to the top, so 0, 0, 1, 44 gives 300. The at() calls throw std::out_of_range
// when fewer than four bytes are left.
std::uint32_t bigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes.at(at)) << 24 |
           static_cast<std::uint32_t>(bytes.at(at + 1)) << 16 |
           static_cast<std::uint32_t>(bytes.at(at + 2)) << 8 | bytes.at(at + 3);
}

// The CRC-32 of PNG, bit by bit.
std::uint32_t crc32Bitwise(const std::vector<std::uint8_t>& bytes) {
    // The register starts as all ones and is inverted at the end. The polynomial is in its
    // bit-reversed form, which is why the loop shifts right and tests the low bit.
    std::uint32_t c = 0xFFFFFFFFU;
    for (const std::uint8_t byte : bytes) {
        c ^= byte;
        for (int k = 0; k < 8; ++k) {
            c = (c >> 1) ^ ((c & 1) != 0 ? 0xEDB88320U : 0);
        }
    }
    return ~c;
}

// Decodes one deflate stream from a bit position that the helpers share and advance. The blocks
// append to one output, so a match may reach back into an earlier block. The input is held by
// reference and must outlive the object.
class Inflater {
  public:
    explicit Inflater(const std::vector<std::uint8_t>& in) : in_(in) {}

    std::vector<std::uint8_t> inflate() {
        std::vector<std::uint8_t> out;
        for (bool last = false; !last;) {
            // The final-block flag is read before the block's body, so the last block is still
            // decoded before the loop ends. A first byte of 0x63 gives flag 1, then type 1, a
            // fixed block.
            last = bits(1) == 1;
            const std::uint32_t type = bits(2);
            if (type == 0) {
                stored(out);
            } else if (type == 1) {
                fixed(out);
            } else {
                throw std::runtime_error("a block of type " + std::to_string(type));
            }
        }
        // A partly used byte counts as used: stopping at byte 10, bit 3 gives 11, and at byte 10,
        // bit 0 gives 10. What follows the stream starts on that whole byte.
        end_ = bit_ == 0 ? at_ : at_ + 1;
        return out;
    }
    std::size_t end() const { return end_; }

  private:
    std::uint32_t bit() {
        // The index below is unchecked, so this test is what stops a truncated stream from being
        // read past its end.
        if (at_ >= in_.size()) {
            throw std::runtime_error("the stream ends inside a block");
        }
        const std::uint32_t value = in_[at_] >> bit_ & 1;
        if (++bit_ == 8) {
            bit_ = 0;
            ++at_;
        }
        return value;
    }
    // A number, least significant bit first.
    std::uint32_t bits(int count) {
        // A count of 0 reads nothing and gives 0, which the length and distance codes without
        // extra bits depend on.
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value |= bit() << i;
        }
        return value;
    }
    // A Huffman code, most significant bit first.
    std::uint32_t codeBits(int count) {
        // The first bit read ends up highest: 1, 0, 0 gives 4 here, where bits(3) would give 1.
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = value << 1 | bit();
        }
        return value;
    }

    void stored(std::vector<std::uint8_t>& out) {
        // A stored block's length starts on a byte boundary, so the rest of a begun byte is
        // skipped. If the header ended exactly on a boundary, at_ already stands on the length.
        if (bit_ != 0) {
            bit_ = 0;
            ++at_;
        }
        // Both numbers are 16 bits, low byte first. A length of 5 must come with the complement
        // 0xFFFA.
        const std::uint32_t length = in_.at(at_) | in_.at(at_ + 1) << 8;
        const std::uint32_t complement = in_.at(at_ + 2) | in_.at(at_ + 3) << 8;
        if ((length ^ 0xFFFF) != complement) {
            throw std::runtime_error("a stored block's length and its complement differ");
        }
        at_ += 4;
        for (std::uint32_t i = 0; i < length; ++i) {
            out.push_back(in_.at(at_++));
        }
    }

    // The fixed literal/length code (RFC 1951, 3.2.6): 7 bits for 256-279, 8 for 0-143 and
    // 280-287, 9 for 144-255.
    int fixedSymbol() {
        // Tries the shortest codes first and adds a bit only when none fits, so no bit of the next
        // symbol is consumed. For literal 65, seven bits give 0x38, too high for this range, and
        // the eighth makes 0x71, less 0x30 is 65.
        std::uint32_t code = codeBits(7);
        if (code <= 0x17) {
            return 256 + static_cast<int>(code);
        }
        code = code << 1 | bit();
        if (code >= 0x30 && code <= 0xBF) {
            return static_cast<int>(code - 0x30);
        }
        if (code >= 0xC0 && code <= 0xC7) {
            return 280 + static_cast<int>(code - 0xC0);
        }
        // Only the eight-bit prefixes 0xC8 to 0xFF get here, so the nine-bit code lies in 0x190 to
        // 0x1FF and the result in 144 to 255.
        code = code << 1 | bit();
        return 144 + static_cast<int>(code - 0x190);
    }

    // Appends literals and copies matches until symbol 256 ends the block. A match is a length
    // symbol, its extra bits, a distance code and its extra bits, and must be read in that order.
    void fixed(std::vector<std::uint8_t>& out) {
        static const int lengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const int lengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                          2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const int distanceBase[] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                           33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                           1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        static const int distanceExtra[] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
        for (;;) {
            const int symbol = fixedSymbol();
            if (symbol < 256) {
                out.push_back(static_cast<std::uint8_t>(symbol));
                continue;
            }
            if (symbol == 256) {
                return;
            }
            // Symbols 286 and 287 have codes but no length, and would index past the 29 entries of
            // the tables.
            if (symbol > 285) {
                throw std::runtime_error("length symbol " + std::to_string(symbol));
            }
            // Symbol 266 is length code 9: base 13 with one extra bit, so a length of 13 or 14.
            const int lengthCode = symbol - 257;
            const int length = lengthBase[lengthCode] +
                               static_cast<int>(bits(lengthExtra[lengthCode]));
            // The code is read high bit first but its extra bits low bit first. Code 8 has base 17
            // and three extra bits, so an extra value of 5 means distance 22. Five bits can also
            // spell 30 and 31, which have no table entry.
            const auto distanceCode = codeBits(5);
            if (distanceCode > 29) {
                throw std::runtime_error("distance code " + std::to_string(distanceCode));
            }
            const int distance = distanceBase[distanceCode] +
                                 static_cast<int>(bits(distanceExtra[distanceCode]));
            // Without this check the subtraction in the copy below would wrap around and index far
            // outside the output.
            if (static_cast<std::size_t>(distance) > out.size()) {
                throw std::runtime_error("a distance before the start");
            }
            // The copy goes byte by byte because a match may overlap its own output: distance 1
            // with length 258 repeats the last byte 258 times.
            for (int i = 0; i < length; ++i) {
                out.push_back(out[out.size() - static_cast<std::size_t>(distance)]);
            }
        }
    }

    const std::vector<std::uint8_t>& in_;
    std::size_t at_ = 0;
    // The next bit to read within in_[at_], 0 to 7, counted from the least significant.
    int bit_ = 0;
    std::size_t end_ = 0;
};

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// The chunks of a PNG file, each checked against its CRC; a fault fails the test.
std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& file) {
    const std::vector<std::uint8_t> signature = {137, 'P', 'N', 'G', 13, 10, 26, 10};
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 8), signature);
    std::vector<Chunk> chunks;
    for (std::size_t at = 8; at < file.size();) {
        const std::uint32_t length = bigEndian(file, at);
        EXPECT_LE(at + 12 + length, file.size()) << "chunk " << chunks.size();
        // EXPECT_LE only records the failure, so the loop has to be left here before the ranges
        // below run past the file.
        if (at + 12 + length > file.size()) {
            break;
        }
        // The CRC covers the type and the data but not the length field, so those two are cut out
        // together.
        const std::vector<std::uint8_t> typed(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                              file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        Chunk chunk{std::string(typed.begin(), typed.begin() + 4),
                    std::vector<std::uint8_t>(typed.begin() + 4, typed.end())};
        EXPECT_EQ(bigEndian(file, at + 8 + length), crc32Bitwise(typed)) << chunk.type;
        chunks.push_back(std::move(chunk));
        // Length, type and CRC take four bytes each, so an empty chunk still advances by 12.
        at += 12 + length;
    }
    return chunks;
}

struct Read {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> header;
    std::vector<missionfix::samples::Rgb> palette;
    std::vector<std::uint8_t> rows; // inflated: each row's filter byte, then its pixels
    // The size of the whole IDAT data, with the two-byte zlib header and the Adler-32 included.
    std::size_t compressed = 0;
};

// Gives nothing when the chunks are not the four expected or the rows do not inflate. Other
// mismatches are recorded as test failures and the picture is still returned.
std::optional<Read> readPng(const std::vector<std::byte>& bytes) {
    std::vector<std::uint8_t> file;
    for (const std::byte byte : bytes) {
        file.push_back(std::to_integer<std::uint8_t>(byte));
    }
    const std::vector<Chunk> chunks = chunksOf(file);
    std::vector<std::string> types;
    for (const Chunk& chunk : chunks) {
        types.push_back(chunk.type);
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}));
    // The comparison is repeated because EXPECT_EQ does not stop, and an ASSERT cannot be used in
    // a function that returns a value. The fixed indices 0 to 3 below rely on it.
    if (types != std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}) {
        return std::nullopt;
    }
    Read read;
    read.width = bigEndian(chunks[0].data, 0);
    read.height = bigEndian(chunks[0].data, 4);
    read.header.assign(chunks[0].data.begin() + 8, chunks[0].data.end());
    EXPECT_EQ(chunks[1].data.size() % 3, 0U);
    for (std::size_t i = 0; i + 2 < chunks[1].data.size(); i += 3) {
        read.palette.push_back({chunks[1].data[i], chunks[1].data[i + 1], chunks[1].data[i + 2]});
    }
    EXPECT_TRUE(chunks[3].data.empty());
    const std::vector<std::uint8_t>& stream = chunks[2].data;
    read.compressed = stream.size();
    // zlib: deflate with a window of 32 KiB, no dictionary, a header that is a multiple of 31.
    EXPECT_EQ(stream.at(0), 0x78);
    // The two bytes are taken as one big-endian number: 0x78 0x01 is 30721, which is 31 times 991.
    EXPECT_EQ((stream.at(0) << 8 | stream.at(1)) % 31, 0);
    EXPECT_EQ(stream.at(1) & 0x20, 0) << "no dictionary";
    // Only the zlib header is dropped. The Adler-32 stays at the tail, so that the end of the
    // deflate data can be checked against it.
    const std::vector<std::uint8_t> deflated(stream.begin() + 2, stream.end());
    Inflater inflater(deflated);
    try {
        read.rows = inflater.inflate();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "the rows do not inflate: " << error.what();
        return std::nullopt;
    }
    EXPECT_EQ(inflater.end() + 4, deflated.size()) << "the Adler-32 follows the block, then nothing";
    // Adler-32 over the inflated bytes, filter bytes included. For a one-pixel picture of index 0
    // the bytes are 0, 0, so a stays 1, b reaches 2 and the checksum is 0x00020001.
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : read.rows) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(bigEndian(deflated, deflated.size() - 4), b << 16 | a);
    return read;
}

// A failed ASSERT returns from this function only, and the calling test goes on.
void expectPngOf(const IconImage& image) {
    const std::optional<Read> read = readPng(missionfix::icons::pngFile(image));
    ASSERT_TRUE(read.has_value());
    const auto side = static_cast<std::size_t>(image.side);
    EXPECT_EQ(read->width, side);
    EXPECT_EQ(read->height, side);
    // 8 bits, a palette, compression, filter and interlace methods 0.
    EXPECT_EQ(read->header, (std::vector<std::uint8_t>{8, 3, 0, 0, 0}));
    ASSERT_EQ(read->palette.size(), image.palette.size());
    for (std::size_t i = 0; i < image.palette.size(); ++i) {
        EXPECT_EQ(read->palette[i].red, image.palette[i].red) << "entry " << i;
        EXPECT_EQ(read->palette[i].green, image.palette[i].green) << "entry " << i;
        EXPECT_EQ(read->palette[i].blue, image.palette[i].blue) << "entry " << i;
    }
    // Each row has one filter byte before its pixels, so a side of 600 needs 601 x 600 bytes. The
    // size is asserted because the loops below index without a check.
    ASSERT_EQ(read->rows.size(), (side + 1) * side);
    for (std::size_t y = 0; y < side; ++y) {
        ASSERT_EQ(read->rows[y * (side + 1)], 0) << "row " << y << " unfiltered";
        for (std::size_t x = 0; x < side; ++x) {
            ASSERT_EQ(read->rows[y * (side + 1) + 1 + x], image.pixels[y * side + x])
                << "pixel " << x << ", " << y;
        }
    }
}

// Pictures whose bytes match at both distances the writer looks at, at neither, and in runs
// longer than deflate's longest match.
IconImage imageOf(int side, int colours, int (*pixel)(int x, int y)) {
    IconImage image;
    image.side = side;
    for (int i = 0; i < colours; ++i) {
        image.palette.push_back({i, (i * 7) % 256, 255 - i});
    }
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The remainder keeps each index inside the palette: x * 3 + y * 11 at 36, 36 is 504,
            // stored as 248 with 256 colours.
            image.pixels.push_back(static_cast<std::uint8_t>(pixel(x, y) % colours));
        }
    }
    return image;
}

TEST(PngFile, OnePixel) {
    expectPngOf(imageOf(1, 1, [](int, int) { return 0; }));
}

// A row is one filter byte and 600 equal pixels, while a match covers at most 258 bytes, so one
// match cannot cover a row's run.
TEST(PngFile, OneColourInRunsLongerThanTheLongestMatch) {
    expectPngOf(imageOf(600, 2, [](int, int) { return 1; }));
}

TEST(PngFile, EveryPixelAnotherColourFromItsNeighbours) {
    expectPngOf(imageOf(37, 256, [](int x, int y) { return x * 3 + y * 11; }));
}

// The row term changes only every fifth row, so rows 0 to 4 are identical and row 5 differs from
// them.
TEST(PngFile, RowsLikeTheOneAbove) {
    expectPngOf(imageOf(300, 256, [](int x, int y) { return (x * x) / 7 + (y / 5) % 3; }));
}

TEST(PngFile, BytesOfEveryValueInTheFixedCodesLengths) {
    // Literals of 8 bits (0-143) and 9 bits (144-255) side by side.
    expectPngOf(imageOf(16, 256, [](int x, int y) { return y * 16 + x; }));
}

class ProgramIconPng : public ::testing::TestWithParam<int> {};

// The sides the page's manifest names, and the icon file's largest: the scene as drawn, in
// much less than its rows take.
TEST_P(ProgramIconPng, IsTheSceneInAFractionOfItsBytes) {
    const IconImage image = missionfix::icons::drawProgramIcon(GetParam());
    expectPngOf(image);
    const std::optional<Read> read = readPng(missionfix::icons::pngFile(image));
    ASSERT_TRUE(read.has_value());
    // The stream must be under an eighth of the rows: at side 192 these are 193 x 192 = 37056
    // bytes, so at most 4631 compressed.
    EXPECT_LT(read->compressed * 8, read->rows.size())
        << read->compressed << " bytes of deflate for " << read->rows.size();
}

INSTANTIATE_TEST_SUITE_P(Sides, ProgramIconPng, ::testing::Values(192, 256, 512),
                         [](const auto& info) { return std::to_string(info.param); });

} // namespace
