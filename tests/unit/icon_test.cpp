// The icon file writer, read back by the tests' own reader as Windows reads an icon file, and
// the program's icon picture at each of its sides.
#include "gtest/gtest.h"

#include "tests/support/icon_image.h"
#include "text/little_endian.h"
#include "tools/icon_file.h"
#include "tools/icon_picture.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace {

using missionfix::icons::IconImage;
using missionfix::samples::Band;
using missionfix::samples::Rgb;
using missionfix::testing::readIconImage;
using missionfix::testing::ReadIconImage;
using missionfix::text::getU16le;
using missionfix::text::getU32le;

constexpr std::size_t kIconDirSize = 6;
constexpr std::size_t kDirEntrySize = 16;

// Every pixel and every palette entry differs from its neighbours, so that a swapped row,
// column or channel shows.
IconImage patternImage(int side) {
    IconImage image;
    image.side = side;
    for (int i = 0; i < 200; ++i) {
        image.palette.push_back({i, (i * 7 + side) % 256, 255 - i});
    }
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            image.pixels.push_back(static_cast<std::uint8_t>((x * 3 + y * 11 + side) % 200));
        }
    }
    return image;
}

struct DirEntry {
    int width, height, colourCount, reserved, planes, bitCount;
    std::uint32_t bytes, offset;
};

DirEntry dirEntry(const std::vector<std::byte>& file, std::size_t index) {
    const std::byte* entry = file.data() + kIconDirSize + kDirEntrySize * index;
    return {std::to_integer<int>(entry[0]),
            std::to_integer<int>(entry[1]),
            std::to_integer<int>(entry[2]),
            std::to_integer<int>(entry[3]),
            getU16le(entry + 4),
            getU16le(entry + 6),
            getU32le(entry + 8),
            getU32le(entry + 12)};
}

// The sides in no order, odd ones among them, so that row padding of the pixels (to 4 bytes)
// and of the mask (whole bytes, then 4 bytes) both show, and 256, which the directory
// cannot write as a byte.
class IconFileOfFourImages : public ::testing::Test {
  protected:
    const std::vector<int> sides{5, 256, 1, 33};
    std::vector<IconImage> images;
    std::vector<std::byte> file;

    void SetUp() override {
        for (const int side : sides) {
            images.push_back(patternImage(side));
        }
        file = missionfix::icons::iconFile(images);
        ASSERT_GE(file.size(), kIconDirSize + kDirEntrySize * images.size());
    }
    std::span<const std::byte> imageBytes(std::size_t index) const {
        const DirEntry entry = dirEntry(file, index);
        return std::span<const std::byte>(file).subspan(entry.offset, entry.bytes);
    }
};

TEST_F(IconFileOfFourImages, DirectoryNamesAnIconOfEachImage) {
    EXPECT_EQ(getU16le(file.data()), 0);     // reserved
    EXPECT_EQ(getU16le(file.data() + 2), 1); // an icon, not a cursor
    EXPECT_EQ(getU16le(file.data() + 4), images.size());
}

TEST_F(IconFileOfFourImages, EntriesStateTheSideWith256AsZero) {
    for (std::size_t i = 0; i < sides.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i) + ", side " + std::to_string(sides[i]));
        const DirEntry entry = dirEntry(file, i);
        const int expected = sides[i] == 256 ? 0 : sides[i];
        EXPECT_EQ(entry.width, expected);
        EXPECT_EQ(entry.height, expected);
        EXPECT_EQ(entry.colourCount, 0); // 256 colours
        EXPECT_EQ(entry.reserved, 0);
        EXPECT_EQ(entry.planes, 1);
        EXPECT_EQ(entry.bitCount, 8);
    }
}

// The images follow the directory back to back, in its order, to the end of the file, and
// each entry's byte count is what the image's own header makes of it.
TEST_F(IconFileOfFourImages, EntriesPointAtTheirImagesBackToBack) {
    std::size_t expectedOffset = kIconDirSize + kDirEntrySize * images.size();
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i) + ", side " + std::to_string(sides[i]));
        const DirEntry entry = dirEntry(file, i);
        ASSERT_EQ(entry.offset, expectedOffset);
        ASSERT_LE(entry.offset + entry.bytes, file.size());
        const auto side = static_cast<std::size_t>(sides[i]);
        const std::size_t colourRow = (side + 3) / 4 * 4;
        const std::size_t maskRow = ((side + 7) / 8 + 3) / 4 * 4;
        EXPECT_EQ(entry.bytes, 40 + 1024 + (colourRow + maskRow) * side);
        EXPECT_EQ(readIconImage(imageBytes(i)).byteSize, entry.bytes);
        expectedOffset += entry.bytes;
    }
    EXPECT_EQ(expectedOffset, file.size());
}

TEST_F(IconFileOfFourImages, ImagesHoldTheirPixelsOpaqueBottomRowFirst) {
    for (std::size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE("image " + std::to_string(i) + ", side " + std::to_string(sides[i]));
        const ReadIconImage read = readIconImage(imageBytes(i));
        EXPECT_EQ(read.headerWidth, sides[i]);
        EXPECT_EQ(read.headerHeight, 2 * sides[i]);
        EXPECT_EQ(read.pixels, images[i].pixels);
        EXPECT_EQ(std::count(read.maskBits.begin(), read.maskBits.end(), true), 0);
        EXPECT_TRUE(read.paddingIsZero);
    }
}

// Blue, green, red, 0 in the file; the entries the image does not use are black.
TEST_F(IconFileOfFourImages, PaletteHoldsTheImageColoursThenBlack) {
    const ReadIconImage read = readIconImage(imageBytes(0));
    ASSERT_EQ(read.palette.size(), 256u);
    for (std::size_t i = 0; i < read.palette.size(); ++i) {
        const Rgb colour = i < images[0].palette.size() ? images[0].palette[i] : Rgb{0, 0, 0};
        EXPECT_EQ(read.palette[i],
                  static_cast<std::uint32_t>(colour.red << 16 | colour.green << 8 | colour.blue))
            << "entry " << i;
    }
}

// The program's icon: each side shows the whole scene, in the same places, from its own
// palette.

// A pixel belongs to the band of the land colour nearest to its colour: edges and gradients
// are drawn with blends of two land colours.
bool inBand(const IconImage& image, std::size_t pixel, Band band) {
    const Rgb colour = image.palette.at(image.pixels[pixel]);
    const auto& land = missionfix::samples::landColours();
    const auto distance = [&](const Rgb& entry) {
        const auto squared = [](int value) { return value * value; };
        return squared(entry.red - colour.red) + squared(entry.green - colour.green) +
               squared(entry.blue - colour.blue);
    };
    const auto nearest =
        std::min_element(land.begin(), land.end(),
                         [&](const Rgb& a, const Rgb& b) { return distance(a) < distance(b); });
    const int entry = static_cast<int>(nearest - land.begin());
    return entry >= band.first && entry < band.first + band.count;
}

class ProgramIconSide : public ::testing::TestWithParam<int> {
  protected:
    IconImage image = missionfix::icons::drawProgramIcon(GetParam());
    std::size_t at(int x, int y) const { return static_cast<std::size_t>(y * image.side + x); }
    // The share of the pixels in a band, in thousandths.
    int permilleIn(Band band) const {
        int count = 0;
        for (std::size_t pixel = 0; pixel < image.pixels.size(); ++pixel) {
            count += inBand(image, pixel, band) ? 1 : 0;
        }
        return count * 1000 / static_cast<int>(image.pixels.size());
    }
};

TEST_P(ProgramIconSide, EveryPixelNamesAnEntryOfItsPalette) {
    ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(GetParam() * GetParam()));
    ASSERT_LE(image.palette.size(), missionfix::icons::kIconPaletteEntries);
    const std::uint8_t highest = *std::max_element(image.pixels.begin(), image.pixels.end());
    EXPECT_LT(highest, image.palette.size());
}

// Bold enough to read at 16 pixels: each part of the scene keeps about the share of the
// picture it has at 256 (sky 36 %, sun 5.7 %, hills and mountain 19 %, snow 1 %, water 28 %,
// beach 10 %) at every side.
TEST_P(ProgramIconSide, ShowsSkySunLandAndWaterInTheirShares) {
    using namespace missionfix::samples;
    EXPECT_GE(permilleIn(kSky), 300);
    EXPECT_GE(permilleIn(kSun), 40);
    EXPECT_GE(permilleIn(kHill), 150);
    EXPECT_GE(permilleIn(kSnow), 5);
    EXPECT_GE(permilleIn(kWater), 220);
    EXPECT_GE(permilleIn(kSand), 80);
}

TEST_P(ProgramIconSide, KeepsItsLayoutAtEverySide) {
    using namespace missionfix::samples;
    const int last = image.side - 1;
    EXPECT_TRUE(inBand(image, at(0, 0), kSky));
    EXPECT_TRUE(inBand(image, at(last, 0), kSky));
    EXPECT_TRUE(inBand(image, at(last * 3 / 4, last / 4), kSun));
    EXPECT_TRUE(inBand(image, at(0, last), kSand));
    EXPECT_TRUE(inBand(image, at(last, last), kWater));
    for (std::size_t pixel = 0; pixel < image.pixels.size(); ++pixel) {
        if (inBand(image, pixel, kSun)) {
            ASSERT_GT(static_cast<int>(pixel) % image.side, image.side / 2) << "pixel " << pixel;
            ASSERT_LT(static_cast<int>(pixel) / image.side, image.side / 2) << "pixel " << pixel;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sides, ProgramIconSide,
                         ::testing::ValuesIn(missionfix::icons::kProgramIconSides),
                         [](const auto& info) { return std::to_string(info.param); });

} // namespace
