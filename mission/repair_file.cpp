// The repair pass on files: the mission at a path, its repaired copy beside it (see
// repair.h). The mission is opened first, so that a missing mission never leaves an empty
// copy behind.
#include "mission/output_paths.h"
#include "mission/repair.h"
#include "stream/file_stream.h"

namespace missionfix {

std::string repairMission(const std::string& inputPath, const text::CodePage& codePage) {
    TFileStream input(inputPath, FileMode::openRead);
    const std::string repairedPath = repairedCopyPathOf(inputPath, codePage);
    ProtectedFiles mission;
    mission.add(input);
    TFileStream repaired(repairedPath, FileMode::create, mission);
    repairMission(input, repaired, missionNameOf(inputPath), codePage);
    repaired.close();
    return repairedPath;
}

} // namespace missionfix
