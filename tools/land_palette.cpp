/*
 * Builds the colour table on the first call of landColours, interpolating each band between two
 * end colours; later calls return the same array.
 */
#include "tools/land_palette.h"

namespace missionfix::samples {

namespace {

Rgb blend(Rgb a, Rgb b, int step, int steps) {
    // Dividing by steps - 1 makes the last step land exactly on b, and the max avoids dividing by
    // zero for a one-entry band. Sky red at step 1 is 20 + 150 * 1 / 23 = 26.
    const auto mix = [&](int x, int y) { return x + (y - x) * step / std::max(steps - 1, 1); };
    return {mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)};
}

std::array<Rgb, kLandColours> makeLandColours() {
    std::array<Rgb, kLandColours> colours{};
    const auto fill = [&](Band band, Rgb darkest, Rgb lightest) {
        for (int i = 0; i < band.count; ++i) {
            colours[static_cast<std::size_t>(band.first + i)] =
                blend(darkest, lightest, i, band.count);
        }
    };
    fill(kSky, {20, 40, 130}, {170, 205, 250});
    fill(kHill, {30, 90, 20}, {140, 200, 60});
    fill(kWater, {10, 60, 110}, {60, 130, 190});
    fill(kSand, {200, 180, 120}, {240, 220, 160});
    fill(kSun, {255, 200, 40}, {255, 250, 140});
    fill(kSnow, {215, 225, 245}, {250, 252, 254});
    return colours;
}

} // namespace

const std::array<Rgb, kLandColours>& landColours() {
    static const std::array<Rgb, kLandColours> colours = makeLandColours();
    return colours;
}

} // namespace missionfix::samples
