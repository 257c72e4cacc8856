// One mission's run: the repair pass, then the land picture, and the words that end it. The
// console program and the browser page both run a mission through here, so that they say the
// same of it: "OK!", or "FAIL:" and the message of the error that stopped the run. The errors
// of the work are caught here and nowhere else.
#pragma once

#include "stream/stream.h"
#include "text/code_page.h"

#include <string>
#include <string_view>

namespace missionfix {

struct MissionResult {
    bool repaired = false; // the repaired copy and the picture both written
    std::string line;      // "OK!", or "FAIL:" and the message
    std::string kind;      // the error's kind, as its report names it (EReadError...); empty on OK!
};

// The mission at inputPath, with the repaired copy and the picture written beside it; the
// "NAME" chunk holds the path without its extension, in the code page.
MissionResult runMission(const std::string& inputPath, const text::CodePage& codePage);

// The mission in `mission`, its repaired copy written into `repaired` (empty, read back for
// the picture) and its picture into `picture` (empty); the "NAME" chunk holds missionName in
// the code page. Both outputs are closed once written (TStream::close), the copy last. What was
// written when a failure stopped the run stays in the streams, which are not closed then.
MissionResult runMission(TStream& mission, std::string_view missionName, TStream& repaired,
                         TStream& picture, const text::CodePage& codePage);

} // namespace missionfix
