// Splitting a Windows command line into arguments. On Windows the program receives one
// string; this is the rule it splits it by:
//   - blanks and control characters separate arguments;
//   - double quotes group characters, blanks included, into one argument and are dropped;
//   - an empty pair of quotes, or any argument that comes out empty, counts as nothing.
// The first argument is the program's own name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace missionfix {

std::vector<std::string> splitCommandLine(std::string_view commandLine);

} // namespace missionfix
