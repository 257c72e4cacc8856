// What the user sees (see dialogue.h): the usage, the result line of the mission's run (whose
// errors run/result_of.h catches) and the closing wait.
#include "app/dialogue.h"

#include "app/closing_wait.h"
#include "app/console.h"
#include "app/errors.h"
#include "platform/system.h"
#include "run/mission_run.h"

#include <cstdio>

namespace missionfix {

namespace {

void showUsage(Console& console) {
    console.writeLine("Skirlwade mission editor FIX, Quillbarrow.");
    console.writeLine("Usage: drag-and-drop any mission to this program!");
    console.writeLine("");
    console.writeLine("(close this window)");
}

void showFailure(Console& console, std::string_view failureLine) {
    console.writeLine("");
    console.writeLine(failureLine);
    console.writeLine("");
    console.writeLine("");
    console.writeLine("(close this window)");
}

// Reads the answer as it is typed, and no further than its end.
void closingWait(Console& console) {
    // Whoever reads our output through a pipe sees it before being asked to answer.
    console.flush();
    ClosingWaitAnswer answer;
    while (!answer.complete()) {
        const std::string_view typed = console.readInput();
        if (typed.empty()) {
            answer.takeEndOfInput();
        } else {
            answer.take(typed);
        }
    }
    if (!answer.acceptable()) {
        throw EInOutError();
    }
}

} // namespace

int runDialogue(const std::vector<std::string>& arguments) {
    Console console;
    if (arguments.size() != 1) {
        showUsage(console);
        closingWait(console);
        return 0;
    }
    const MissionResult result = runMission(arguments.front(), platform::ansiCodePage());
    if (!result.repaired) {
        showFailure(console, result.line);
        closingWait(console);
        return 0;
    }
    console.writeLine(result.line);
    console.flush();
    return 0;
}

std::string unhandledErrorReport(std::string_view className, std::string_view moduleName,
                                 std::uintptr_t address, std::string_view message) {
    char addressText[32];
    std::snprintf(addressText, sizeof addressText, "%08llX",
                  static_cast<unsigned long long>(address));
    std::string report = "Exception " + std::string(className) + " in module " +
                         std::string(moduleName) + " at " + addressText + ".\r\n";
    report += message;
    if (!message.ends_with('.')) {
        report += '.';
    }
    report += "\r\n\r\n";
    return report;
}

} // namespace missionfix
