// One mission's run on files (see mission_run.h).
#include "run/mission_run.h"

#include "mission/repair.h"
#include "picture/land_picture.h"
#include "run/result_of.h"

namespace missionfix {

MissionResult runMission(const std::string& inputPath, const text::CodePage& codePage) {
    return resultOf([&] {
        const std::string repairedPath = repairMission(inputPath, codePage);
        exportLandPicture(repairedPath, inputPath);
    });
}

} // namespace missionfix
