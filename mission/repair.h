// The repair pass: turns a mission saved by the editor into the fixed form, as a new file
// beside it. The input is never written.
#pragma once

#include <string>
#include <string_view>

namespace missionfix {

// The input path without its extension: the last full stop, backslash, slash or colon
// decides; when it is a full stop, it and everything after it go. Folders stay.
std::string missionNameOf(std::string_view inputPath);

// The input path, "._" and the input path's last two characters: hill.dat -> hill.dat._at.
// A name the ANSI code page holds counts its characters in that code page's bytes.
std::string repairedCopyPathOf(std::string_view inputPath);

// Writes the repaired copy of the mission at inputPath and returns its path. Throws a member
// of the error family on any failure; what was written up to then stays.
std::string repairMission(const std::string& inputPath);

} // namespace missionfix
