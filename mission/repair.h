// The repair pass: turns a mission saved by the editor into the fixed form, as a new file
// beside it. The input is never written.
#pragma once

#include "stream/stream.h"
#include "text/code_page.h"

#include <string>
#include <string_view>

namespace missionfix {

// Reads the mission from `mission`, from its start and forward only, and writes its repaired
// copy into `repaired`, an empty stream that is written from its start and then has its size
// field rewritten at offset 4. The mission name goes into the "NAME" chunk in the code page.
// Throws a member of the error family on any failure; what was written up to then stays.
void repairMission(TStream& mission, TStream& repaired, std::string_view missionName,
                   const text::CodePage& codePage);

// The same for the mission at inputPath: writes the repaired copy beside it and returns its
// path (see output_paths.h), which must not be the mission itself. The mission name goes into the
// "NAME" chunk in the code page, the system's ANSI code page in the program. Throws a member of the
// error family on any failure; what was written up to then stays.
std::string repairMission(const std::string& inputPath, const text::CodePage& codePage);

} // namespace missionfix
