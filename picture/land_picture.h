// The land picture: the land data at the end of a repaired mission, written as an ordinary
// 8-bit Windows bitmap of 1920 x 696 pixels.
#pragma once

#include <string>
#include <string_view>

namespace missionfix {

// The input path with ".bmp" appended: hill.dat -> hill.dat.bmp.
std::string landPicturePathOf(std::string_view inputPath);

// Writes the land picture of the repaired copy beside the input. The palette and pixels are
// found by their fixed distances from the end of the repaired copy, where the "LAND" chunk
// always lies. Throws a member of the error family on any failure.
void exportLandPicture(const std::string& repairedPath, const std::string& inputPath);

} // namespace missionfix
