// Windows icon files (.ico): several square pictures of one icon, each 8 bits per pixel with
// a palette of its own, for Windows to choose from by the size it shows the icon at.
#pragma once

#include "tools/land_palette.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace missionfix::icons {

// Sides from 1 to 256 pixels, the range an icon file's directory can state.
inline constexpr int kLargestIconSide = 256;
inline constexpr std::size_t kIconPaletteEntries = 256;

struct IconImage {
    int side = 0;
    std::vector<samples::Rgb> palette; // at most kIconPaletteEntries; the rest are black
    std::vector<std::uint8_t> pixels;  // palette indices, side x side, top row first
};

// The bytes of an icon file holding `images` in their order, every pixel opaque.
std::vector<std::byte> iconFile(const std::vector<IconImage>& images);

} // namespace missionfix::icons
