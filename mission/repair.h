// The repair pass: turns a mission saved by the editor into the fixed form, as a new file
// beside it. The input is never written.
#pragma once

#include "text/code_page.h"

#include <string>

namespace missionfix {

// Writes the repaired copy of the mission at inputPath and returns its path (see
// output_paths.h). The mission name goes into the "NAME" chunk in the code page, the system's
// ANSI code page in the program. Throws a member of the error family on any failure; what was
// written up to then stays.
std::string repairMission(const std::string& inputPath, const text::CodePage& codePage);

} // namespace missionfix
