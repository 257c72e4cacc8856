// The sample land is what the picture tests lean on: identical rows would hide a reversed
// row order, and a palette entry with equal red and blue would hide a channel swap.
#include "gtest/gtest.h"

#include "tools/sample_mission.h"

#include <set>

namespace {

using missionfix::samples::drawLandscape;
using missionfix::samples::Land;

TEST(SampleLand, EveryRowIsDifferent) {
    const Land land = drawLandscape();
    ASSERT_EQ(land.pixels.size(), 1920u * 696u);
    std::set<std::string> rows;
    for (std::size_t row = 0; row < 696; ++row) {
        rows.insert(land.pixels.substr(row * 1920, 1920));
    }
    EXPECT_EQ(rows.size(), 696u);
}

TEST(SampleLand, PaletteEntriesHaveDistinctRedAndBlue) {
    const Land land = drawLandscape();
    ASSERT_EQ(land.palette.size(), 192u);
    for (std::size_t entry = 0; entry < 64; ++entry) {
        EXPECT_NE(land.palette[3 * entry], land.palette[3 * entry + 2]) << "entry " << entry;
    }
}

TEST(SampleLand, PixelsUseOnlyTheLandPalette) {
    const Land land = drawLandscape();
    for (const char pixel : land.pixels) {
        const auto value = static_cast<unsigned char>(pixel);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 64);
    }
}

} // namespace
