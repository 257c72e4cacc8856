// The land picture: the land data at the end of a repaired mission, written as an ordinary
// 8-bit Windows bitmap of 1920 x 696 pixels.
#pragma once

#include "stream/stream.h"

#include <string>

namespace missionfix {

// Writes the land picture of the repaired copy in `repaired` into `picture`, an empty stream
// written from its start. The palette and pixels are found by their fixed distances from the
// end of the repaired copy, where the "LAND" chunk always lies; a copy too short to hold them
// is a read error. Throws a member of the error family on any failure.
void exportLandPicture(TStream& repaired, TStream& picture);

// The same on files: the repaired copy at repairedPath, the picture beside the input at the
// path that landPicturePathOf gives (mission/output_paths.h), which must be neither the
// repaired copy nor the mission.
void exportLandPicture(const std::string& repairedPath, const std::string& inputPath);

} // namespace missionfix
