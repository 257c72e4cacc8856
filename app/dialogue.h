// What the user sees: the banner and usage lines, "OK!" or the failure lines, and the
// closing wait that keeps a dropped-on window open until the user has read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace missionfix {

// Runs the program on its arguments (the program's own name not included) and returns the
// exit status. The result of the work (run/mission_run.h) is shown here; errors of the console itself
// (a failed write, a closing-wait answer that is not a number) leave as exceptions.
int runDialogue(const std::vector<std::string>& arguments);

// The report of an error that escaped the dialogue, as written to standard error:
// "Exception <kind> in module <program> at <address>." and the message with a full stop.
std::string unhandledErrorReport(std::string_view className, std::string_view moduleName,
                                 std::uintptr_t address, std::string_view message);

} // namespace missionfix
