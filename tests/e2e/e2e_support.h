// What the end-to-end tests expect of the program, derived from the sample parts rather than
// from the program's own code: the console lines, the repaired copy and the land picture.
#pragma once

#include "gtest/gtest.h"

#include "tests/support/expected_outputs.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "tools/sample_mission.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace missionfix::testing {

inline constexpr std::string_view kOkOutput = "OK!\r\n";
inline constexpr std::string_view kUsageOutput =
    "Skirlwade mission editor FIX, Quillbarrow.\r\n"
    "Usage: drag-and-drop any mission to this program!\r\n"
    "\r\n"
    "(close this window)\r\n";

std::string failureOutput(std::string_view message);

// Where a file that the program is given as `name`, in the test's folder, lies on this
// machine: the Windows program takes a backslash for a folder separator, the program built
// for this machine takes it for part of a name.
std::filesystem::path hostPath(const TempDir& dir, std::string_view name);

// A name written with '/' between folders, as the program under test is given it: the
// Windows program gets Windows' backslashes.
std::string programPath(std::string_view name);

// Text as the program under test writes it where the ANSI code page decides (the "NAME"
// chunk, console text sent to a file or a pipe): for the Windows program code page 1252, what
// wine takes from an English locale, with '?' for each character it cannot hold; the program
// built for this machine writes a name's bytes as they are.
std::string inAnsiCodePage(std::string_view utf8);

// The full path the program shows in its messages for a file in the test's folder.
std::string shownPath(const TempDir& dir, std::string_view name);

// An address space in which the program runs but no large buffer fits.
inline constexpr unsigned long long kSmallAddressSpace = 64ull << 20;

// Why the program under test cannot be started within an address-space limit here, or
// nothing when it can.
std::optional<std::string> whyNoAddressSpaceLimit();

// The program's file name, as the unhandled-error report names it.
std::string programModuleName();

// The system's text for an error code, as the program shows it.
std::string shownSystemText(int errorCode);

// A test folder holding one mission, and runs of the program on it with the folder as the
// working directory and the mission given by its bare name.
class MissionRun : public ::testing::Test {
  protected:
    TempDir dir;
    RunResult runOn(std::string_view name, const RunOptions& extra = {});
    void writeMission(std::string_view name, std::string_view bytes) {
        writeFile(hostPath(dir, name), bytes);
    }
    std::string file(std::string_view name) { return readFile(hostPath(dir, name)); }
    bool exists(std::string_view name) { return std::filesystem::exists(hostPath(dir, name)); }
};

} // namespace missionfix::testing
