// The paths derived from the mission's path: the mission name that the "NAME" chunk holds,
// the repaired copy and the land picture, all beside the mission.
#pragma once

#include "text/code_page.h"

#include <string>
#include <string_view>

namespace missionfix {

// The input path without its extension: the last full stop, backslash, slash or colon
// decides; when it is a full stop, it and everything after it go. Folders stay.
std::string missionNameOf(std::string_view inputPath);

// The input path, "._" and the input path's last two characters: hill.dat -> hill.dat._at.
// A path the code page holds counts its characters in the code page's bytes (地図 gives
// 地図._図), in whole characters (表1 gives 表1._表1); a POSIX name, in whole characters of
// UTF-8 (Straße gives Straße._ße); the path itself is kept as given.
std::string repairedCopyPathOf(std::string_view inputPath, const text::CodePage& codePage);

// The input path with ".bmp" appended: hill.dat -> hill.dat.bmp.
std::string landPicturePathOf(std::string_view inputPath);

} // namespace missionfix
