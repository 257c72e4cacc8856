// Runs the built missionfix program as a real process, with its own working folder,
// standard input and limits, and collects its console bytes and exit status.
//
// The program is the one this build made, unless MISSIONFIX_PROGRAM names another command
// (for instance the Windows program under an emulator): its words are split at blanks and
// the arguments follow them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace missionfix::testing {

struct RunOptions {
    std::filesystem::path workingDirectory;
    std::string standardInput; // sent whole, then the input is closed
    enum class Output { captured, devFull, closed, brokenPipe } standardOutput = Output::captured;
    std::optional<unsigned long long> fileSizeLimit;     // RLIMIT_FSIZE, SIGXFSZ ignored
    std::optional<unsigned long long> addressSpaceLimit; // RLIMIT_AS
};

struct RunResult {
    std::string out;
    std::string err;
    int exitStatus = -1; // -1 when ended by a signal
    int signal = 0;
};

RunResult runProgram(const std::vector<std::string>& arguments, const RunOptions& options = {});

// True when the program under test is the one this build made for this machine.
bool testingNativeProgram();

} // namespace missionfix::testing
