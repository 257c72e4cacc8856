// The one place where the errors of a mission's work become its result line: the runs of
// mission_run.h, on files and on streams, each do their work through here.
#pragma once

#include "mission/result_line.h"
#include "run/mission_run.h"
#include "stream/errors.h"

#include <new>

namespace missionfix {

template <typename Work> MissionResult resultOf(Work work) {
    try {
        work();
    } catch (const Exception& error) {
        return {false, failureLine(error.what()), error.className()};
    } catch (const std::bad_alloc&) {
        const EOutOfMemory outOfMemory;
        return {false, failureLine(outOfMemory.what()), outOfMemory.className()};
    }
    return {true, std::string(kSuccessLine), {}};
}

} // namespace missionfix
