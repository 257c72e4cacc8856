// Runs the built missionfix program as a real process, with its own working folder,
// standard input and limits, and collects its console bytes and exit status.
//
// The program is the one this build made, unless MISSIONFIX_PROGRAM names another command
// (for instance the Windows program under wine: "wine build-win32/missionfix.exe"): its
// words are split at blanks and the arguments follow them. The tools of the same build lie
// in the folder tools/ beside the program and are run the same way. A cross build (the i686
// one) starts its own programs under its emulator: "qemu-i386-static build-i686/missionfix".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace missionfix::testing {

struct RunOptions {
    // The program under test, or the one built for this machine whatever is tested: this
    // build's own, or in a cross build the one that MISSIONFIX_NATIVE_PROGRAM names.
    enum class Program { underTest, native } program = Program::underTest;
    std::filesystem::path workingDirectory;
    std::string standardInput; // sent whole, then the input is closed
    // terminal: standard input, output and error are one pseudo-terminal, as in a console
    // window; what the program shows is captured in `out`, and the standard input is typed
    // in once the output holds `typeInputAfter` (a carriage return stays one: the terminal
    // does not turn it into a line feed).
    enum class Output {
        captured,
        devFull,
        closed,
        brokenPipe,
        terminal
    } standardOutput = Output::captured;
    std::string typeInputAfter;
    std::vector<std::string> environment; // NAME=value, set for the program alone
    // The working folder is removed once the program is in it, before it starts.
    bool removeWorkingDirectory = false;
    // RLIMIT_FSIZE. The program starts with SIGXFSZ at its default action, which ends it, as a
    // shell starts it: it must ignore the signal itself. Wine, which stands in for Windows
    // where there is no such signal, is started with it ignored.
    std::optional<unsigned long long> fileSizeLimit;
    std::optional<unsigned long long> addressSpaceLimit; // RLIMIT_AS
    // Every allocation of at least this many bytes fails, through a library preloaded into
    // the program (the program built for this machine only, without AddressSanitizer).
    std::optional<std::size_t> failAllocationsFrom;
};

struct RunResult {
    std::string out;
    std::string err;
    int exitStatus = -1; // -1 when ended by a signal
    int signal = 0;
};

RunResult runProgram(const std::vector<std::string>& arguments, const RunOptions& options = {});

// A tool of the build under test (tools/NAME beside the program), run as the program is and
// with the same options; `options.program` is not looked at.
RunResult runTool(std::string_view name, const std::vector<std::string>& arguments,
                  const RunOptions& options = {});

// True when the program under test is the one this build made for this machine, started
// directly: not another build, and not under an emulator such as wine or qemu.
bool testingNativeProgram();

// True when the program under test is a Windows program, a command whose last word ends in
// ".exe" (run under wine): it shows Windows paths and the system's texts for Windows errors.
bool testingWindowsProgram();

// The file of the program under test: the last word of its command.
std::filesystem::path programUnderTestFile();

// A tool built for this machine (tools/NAME beside the program built for it), which a script
// can start as it is, whatever build is under test.
std::filesystem::path nativeToolFile(std::string_view name);

// A tool of the build under test, started as the program is and left running beside it, with
// pipes on its standard input and output. Closing its input ends it: the destructor does
// that and waits for it.
class RunningTool {
  public:
    RunningTool(std::string_view name, const std::vector<std::string>& arguments,
                const std::filesystem::path& workingDirectory);
    ~RunningTool();
    RunningTool(const RunningTool&) = delete;
    RunningTool& operator=(const RunningTool&) = delete;

    // The next line of its output, without the line end; empty at the end of the output.
    std::string readLine();

  private:
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// True when the program under test was built with AddressSanitizer, which reserves terabytes
// of address space as it starts and so cannot run at all under an address-space limit.
bool programUsesAddressSanitizer();

} // namespace missionfix::testing
