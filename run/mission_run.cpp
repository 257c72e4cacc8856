// One mission's run on streams (see mission_run.h).
#include "run/mission_run.h"

#include "mission/repair.h"
#include "picture/land_picture.h"
#include "run/result_of.h"

namespace missionfix {

MissionResult runMission(TStream& mission, std::string_view missionName, TStream& repaired,
                         TStream& picture, const text::CodePage& codePage) {
    return resultOf([&] {
        repairMission(mission, repaired, missionName, codePage);
        exportLandPicture(repaired, picture);
        // The picture is made from the copy: the copy is closed last.
        picture.close();
        repaired.close();
    });
}

} // namespace missionfix
