// The land picture: the land data at the end of a repaired mission, written as an ordinary
// 8-bit Windows bitmap of 1920 x 696 pixels.
#pragma once

#include <string>

namespace missionfix {

// Writes the land picture of the repaired copy beside the input, at the path that
// landPicturePathOf gives (mission/output_paths.h). The palette and pixels are found by their
// fixed distances from the end of the repaired copy, where the "LAND" chunk always lies.
// Throws a member of the error family on any failure.
void exportLandPicture(const std::string& repairedPath, const std::string& inputPath);

} // namespace missionfix
