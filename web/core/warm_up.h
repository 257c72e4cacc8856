// A new worker's warm-up: the core run once on a mission of its own, in memory, before the
// first mission. The browser makes a worker's WebAssembly faster only once it has run (make
// bench-web times the first mission after Clear), and the memory the run writes once is what the
// first mission's run takes again.
#pragma once

#include "run/mission_run.h"
#include "text/code_page.h"

#include <cstddef>
#include <vector>

namespace missionfix::web {

// The smallest mission of the editor's form that repairs: its chunks empty but the land, all
// zeros.
std::vector<std::byte> warmUpMission();

// The run on it, on the page's streams in their typical shape, over a source and sinks in
// memory; answers its result (OK!), which nobody needs but the tests.
MissionResult warmUp(const text::CodePage& codePage);

} // namespace missionfix::web
