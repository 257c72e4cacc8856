// One mission's run, and the one place where the errors of the work become its result line
// (see mission_run.h).
#include "run/mission_run.h"

#include "mission/repair.h"
#include "mission/result_line.h"
#include "picture/land_picture.h"
#include "stream/errors.h"

#include <new>

namespace missionfix {

namespace {

template <typename Work> MissionResult resultOf(Work work) {
    try {
        work();
    } catch (const Exception& error) {
        return {false, failureLine(error.what())};
    } catch (const std::bad_alloc&) {
        return {false, failureLine(EOutOfMemory().what())};
    }
    return {true, std::string(kSuccessLine)};
}

} // namespace

MissionResult runMission(const std::string& inputPath, const text::CodePage& codePage) {
    return resultOf([&] {
        const std::string repairedPath = repairMission(inputPath, codePage);
        exportLandPicture(repairedPath, inputPath);
    });
}

MissionResult runMission(TStream& mission, std::string_view missionName, TStream& repaired,
                         TStream& picture, const text::CodePage& codePage) {
    return resultOf([&] {
        repairMission(mission, repaired, missionName, codePage);
        exportLandPicture(repaired, picture);
    });
}

} // namespace missionfix
