// PNG files of the program's icon, for the browser page's site form: its web app manifest
// names them, and a browser draws the installed app's icon from them.
#pragma once

#include "tools/icon_file.h"

#include <cstddef>
#include <vector>

namespace missionfix::icons {

// The bytes of a PNG file of `image`: 8 bits per pixel with its palette (colour type 3), rows
// unfiltered, compressed by zlib. The same bytes from every build with the same zlib.
std::vector<std::byte> pngFile(const IconImage& image);

} // namespace missionfix::icons
