#include "tools/icon_picture.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <numeric>

namespace missionfix::icons {

namespace {

using samples::Rgb;
using samples::shade;

// The scene is laid out in units of 1/4096 of the icon's side, x to the right and y
// downwards, the same at every size; everything is worked out in integers, so that the icon
// comes out the same on every machine.
constexpr int kSceneSide = 4096;

// Each pixel looks at kSamples x kSamples points of the scene, so that the sun and the slopes
// get smooth edges (see pixelColourAt).
constexpr int kSamples = 8;

// Below this side the picture leaves out the small details, which would only blur it there.
constexpr int kDetailedSide = 32;

constexpr int kHorizon = 2560;

struct Circle {
    int x, y, radius;
};

constexpr Circle kSun{3150, 980, 560};
constexpr Circle kNearHill{700, 4500, 2450};
constexpr Circle kFarHill{3900, 4700, 2500};

// The mountain's slopes fall 5 units for every 4 across from its peak.
constexpr int kPeakX = 1650, kPeakY = 620;
constexpr int kSlopeDown = 5, kSlopeAcross = 4;
constexpr int kSnowDepth = 560;
constexpr int kSnowZigzagPeriod = 520, kSnowZigzagHeight = 150;

// The beach widens towards the viewer from this width at the horizon.
constexpr int kBeachAtHorizon = 500;

// The sun's reflection: bands of lit water below it, as wide as the sun at the horizon and
// narrowing towards the viewer.
constexpr int kGlitterBand = 110;

std::int64_t squared(std::int64_t value) {
    return value * value;
}

bool inside(Circle circle, int x, int y) {
    return squared(x - circle.x) + squared(y - circle.y) < squared(circle.radius);
}

int skyAt(int y) {
    return shade(samples::kSky, y * samples::kSky.count / kHorizon);
}

// Rings of equal width, the centre lightest.
int sunAt(int x, int y) {
    const std::int64_t distance = squared(x - kSun.x) + squared(y - kSun.y);
    const int rings = samples::kSun.count;
    int ring = 0;
    while (ring < rings - 1 && distance >= squared(kSun.radius * (ring + 1) / rings)) {
        ++ring;
    }
    return shade(samples::kSun, rings - 1 - ring);
}

bool onMountain(int x, int y) {
    const int across = x < kPeakX ? kPeakX - x : x - kPeakX;
    return (y - kPeakY) * kSlopeAcross >= across * kSlopeDown;
}

// A triangle wave of the given period, from 0 to `height` and back.
int zigzag(int x, int period, int height) {
    const int phase = (x % period + period) % period;
    const int half = period / 2;
    return (phase < half ? phase : period - phase) * height / half;
}

// The face towards the sun, on the right, is lit; the other lies in shade.
int mountainAt(int x, int y, bool detailed) {
    const bool lit = x >= kPeakX;
    int snowLine = kPeakY + kSnowDepth;
    if (detailed) {
        snowLine -= zigzag(x, kSnowZigzagPeriod, kSnowZigzagHeight);
    }
    if (y < snowLine) {
        return shade(samples::kSnow, lit ? samples::kSnow.count - 1 : 0);
    }
    return shade(samples::kHill, (y - snowLine) / 500 + (lit ? 4 : 1));
}

// Lightest at its top, darker down its side.
int hillAt(Circle hill, int y, int lightest) {
    return shade(samples::kHill, lightest - (y - (hill.y - hill.radius)) / 110);
}

bool onBeach(int x, int y) {
    return x < kBeachAtHorizon + (y - kHorizon) * 3 / 4;
}

int waterAt(int x, int y, bool detailed) {
    const int below = y - kHorizon;
    const int depth = below * samples::kWater.count / (kSceneSide - kHorizon);
    int step = samples::kWater.count - 1 - depth;
    const int glitterHalfWidth = kSun.radius - below / 4;
    const int fromSun = x < kSun.x ? kSun.x - x : x - kSun.x;
    if (detailed && fromSun < glitterHalfWidth && below / kGlitterBand % 2 == 1) {
        step += 5;
    }
    return shade(samples::kWater, step);
}

// The land palette entry at a point of the scene.
int sceneAt(int x, int y, bool detailed) {
    if (y >= kHorizon) {
        return onBeach(x, y) ? shade(samples::kSand, (y - kHorizon) / 450)
                             : waterAt(x, y, detailed);
    }
    if (inside(kNearHill, x, y)) {
        return hillAt(kNearHill, y, samples::kHill.count - 1);
    }
    if (inside(kFarHill, x, y)) {
        return hillAt(kFarHill, y, samples::kHill.count - 4);
    }
    if (onMountain(x, y)) {
        return mountainAt(x, y, detailed);
    }
    if (inside(kSun, x, y)) {
        return sunAt(x, y);
    }
    return skyAt(y);
}

// The colour of a pixel: an entry of the land palette, or the half-and-half blend of two
// (first < second), which smooths the edges of shapes while keeping the land palette's hues.
struct PixelColour {
    int first;
    int second;
    bool blended() const { return first != second; }
    auto operator<=>(const PixelColour&) const = default;
};

Rgb colourOf(PixelColour pixel) {
    const auto& land = samples::landColours();
    const Rgb a = land[static_cast<std::size_t>(pixel.first)];
    const Rgb b = land[static_cast<std::size_t>(pixel.second)];
    return {(a.red + b.red + 1) / 2, (a.green + b.green + 1) / 2, (a.blue + b.blue + 1) / 2};
}

std::int64_t distance(Rgb a, Rgb b) {
    return squared(a.red - b.red) + squared(a.green - b.green) + squared(a.blue - b.blue);
}

// The scene coordinate of sample `sample` of pixel `pixel`: the samples sit at the centres of
// equal parts of the pixel.
int samplePoint(int pixel, int sample, int side) {
    return static_cast<int>((static_cast<std::int64_t>(pixel * kSamples + sample) * 2 + 1) *
                            kSceneSide / (2 * static_cast<std::int64_t>(side) * kSamples));
}

// Of the two land colours met most often among the pixel's samples (of equally common ones,
// the lower entry first) and their blend, the one nearest to the average of all its samples.
PixelColour pixelColourAt(int x, int y, int side) {
    const bool detailed = side >= kDetailedSide;
    std::array<int, samples::kLandColours> counts{};
    Rgb sum{0, 0, 0};
    for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
            const int entry = sceneAt(samplePoint(x, sx, side), samplePoint(y, sy, side), detailed);
            ++counts[static_cast<std::size_t>(entry)];
            const Rgb& colour = samples::landColours()[static_cast<std::size_t>(entry)];
            sum = {sum.red + colour.red, sum.green + colour.green, sum.blue + colour.blue};
        }
    }
    std::array<int, samples::kLandColours> byCount{};
    std::iota(byCount.begin(), byCount.end(), 0);
    std::stable_sort(byCount.begin(), byCount.end(), [&](int a, int b) {
        return counts[static_cast<std::size_t>(a)] > counts[static_cast<std::size_t>(b)];
    });
    const int most = byCount[0], next = byCount[1];
    if (counts[static_cast<std::size_t>(next)] == 0) {
        return {most, most};
    }
    constexpr int kCount = kSamples * kSamples;
    const Rgb average{(sum.red + kCount / 2) / kCount, (sum.green + kCount / 2) / kCount,
                      (sum.blue + kCount / 2) / kCount};
    PixelColour best{most, most};
    for (const PixelColour candidate :
         {PixelColour{next, next}, PixelColour{std::min(most, next), std::max(most, next)}}) {
        if (distance(colourOf(candidate), average) < distance(colourOf(best), average)) {
            best = candidate;
        }
    }
    return best;
}

} // namespace

// The palette: the 64 land colours, then the blends the picture uses, in order.
IconImage drawProgramIcon(int side) {
    std::vector<PixelColour> colours;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            colours.push_back(pixelColourAt(x, y, side));
        }
    }
    std::vector<PixelColour> blends;
    std::copy_if(colours.begin(), colours.end(), std::back_inserter(blends),
                 [](PixelColour colour) { return colour.blended(); });
    std::sort(blends.begin(), blends.end());
    blends.erase(std::unique(blends.begin(), blends.end()), blends.end());
    assert(samples::kLandColours + blends.size() <= kIconPaletteEntries);

    IconImage image;
    image.side = side;
    const auto& land = samples::landColours();
    image.palette.assign(land.begin(), land.end());
    for (const PixelColour blend : blends) {
        image.palette.push_back(colourOf(blend));
    }
    for (const PixelColour colour : colours) {
        const auto blend = std::lower_bound(blends.begin(), blends.end(), colour);
        image.pixels.push_back(static_cast<std::uint8_t>(
            colour.blended() ? samples::kLandColours + (blend - blends.begin()) : colour.first));
    }
    return image;
}

std::vector<IconImage> programIconImages() {
    std::vector<IconImage> images;
    for (const int side : kProgramIconSides) {
        images.push_back(drawProgramIcon(side));
    }
    return images;
}

} // namespace missionfix::icons
