// The land palette shared by the sample mission's landscape and the program's icon: 64
// colours in bands (sky, hills, water, sand, sun, snow), each band running from its darkest
// colour to its lightest, so that a scene is shaded by choosing a step within a band.
#pragma once

#include <algorithm>
#include <array>

namespace missionfix::samples {

struct Rgb {
    int red, green, blue;
};

// A run of entries of the land palette, darkest first.
struct Band {
    int first;
    int count;
};

inline constexpr Band kSky{0, 24};    // deep blue to the pale blue of the horizon
inline constexpr Band kHill{24, 16};  // dark to light green
inline constexpr Band kWater{40, 12}; // deep to shallow water
inline constexpr Band kSand{52, 4};   // beach
inline constexpr Band kSun{56, 4};    // the sun's rim to its centre
inline constexpr Band kSnow{60, 4};   // snow in shade to snow in the sun
inline constexpr int kLandColours = 64;
static_assert(kSnow.first + kSnow.count == kLandColours);

// The entry `step` entries into `band`, held within it: step 0 is its darkest colour.
constexpr int shade(Band band, int step) {
    return std::clamp(band.first + step, band.first, band.first + band.count - 1);
}

// The land palette, entry by entry.
const std::array<Rgb, kLandColours>& landColours();

} // namespace missionfix::samples
