// The program's icon: a small land scene drawn the way the sample mission's landscape is
// (sky lightening towards the horizon, the sun, a snow-capped mountain behind green hills,
// a beach, water darkening with depth), in the land palette, at each side Windows asks for.
#pragma once

#include "tools/icon_file.h"

#include <array>
#include <vector>

namespace missionfix::icons {

// Small icons (Explorer's lists, the console window's title bar), the desktop and large
// icons (32 and 48, for 100 % and 150 % scaling), and extra large icons.
inline constexpr std::array<int, 4> kProgramIconSides = {16, 32, 48, 256};

// The scene `side` pixels square. Below 32 pixels it leaves out the ripples and the jagged
// snow line, which would only blur the shapes there.
IconImage drawProgramIcon(int side);

// One image for each of kProgramIconSides, in that order.
std::vector<IconImage> programIconImages();

} // namespace missionfix::icons
