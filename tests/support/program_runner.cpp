#include "tests/support/program_runner.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace missionfix::testing {

namespace {

// The tests are built with the same sanitizers as the program.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kBuiltWithAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kBuiltWithAddressSanitizer = true;
#else
constexpr bool kBuiltWithAddressSanitizer = false;
#endif
#else
constexpr bool kBuiltWithAddressSanitizer = false;
#endif

using Program = RunOptions::Program;

std::vector<std::string> splitAtBlanks(std::string_view command) {
    std::vector<std::string> words;
    std::istringstream split{std::string(command)};
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    return words;
}

// The program this build made, as this build starts its programs: in a cross build, under the
// build's emulator (qemu-i386-static for the i686 build).
std::vector<std::string> builtProgramCommand() {
    std::vector<std::string> words = splitAtBlanks(MISSIONFIX_EMULATOR);
    words.emplace_back(MISSIONFIX_EXE);
    return words;
}

std::vector<std::string> programCommand(Program program = Program::underTest) {
    std::vector<std::string> words;
    if (const char* command = std::getenv("MISSIONFIX_PROGRAM");
        command != nullptr && program == Program::underTest) {
        words = splitAtBlanks(command);
    }
    if (std::string_view nativeProgram = MISSIONFIX_NATIVE_EXE;
        !nativeProgram.empty() && program == Program::native) {
        words.emplace_back(nativeProgram);
    }
    if (words.empty()) {
        words = builtProgramCommand();
    }
    return words;
}

// The command of a tool of the same build: tools/NAME beside the program.
std::vector<std::string> toolCommand(std::string_view name) {
    std::vector<std::string> words = programCommand();
    std::filesystem::path tool = std::filesystem::path(words.back()).parent_path() / "tools" / name;
    if (testingWindowsProgram()) {
        tool += ".exe";
    }
    words.back() = tool.string();
    return words;
}

// execvp's view of the words, which must outlive it.
std::vector<char*> argumentPointers(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    return argv;
}

void makePipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

// The environment of the test with the run's own variables over it, and the library that
// fails large allocations when the run asks for it.
std::vector<std::string> programEnvironment(const RunOptions& options) {
    std::vector<std::string> own = options.environment;
    if (options.failAllocationsFrom) {
        own.push_back("LD_PRELOAD=" MISSIONFIX_FAIL_LARGE_ALLOCATIONS);
        own.push_back("FAIL_ALLOCATIONS_FROM=" + std::to_string(*options.failAllocationsFrom));
    }
    const auto nameOf = [](std::string_view variable) {
        return variable.substr(0, variable.find('='));
    };
    std::vector<std::string> variables;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view name = nameOf(*variable);
        if (std::none_of(own.begin(), own.end(),
                         [&](const std::string& mine) { return nameOf(mine) == name; })) {
            variables.emplace_back(*variable);
        }
    }
    variables.insert(variables.end(), own.begin(), own.end());
    return variables;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(const std::vector<char*>& argv, const std::vector<char*>& envp,
                            const RunOptions& options, int inRead, int outWrite, int errWrite,
                            bool underWine) {
    // The test ignores SIGPIPE for itself; the program starts as a shell would start it.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, underWine && options.fileSizeLimit ? SIG_IGN : SIG_DFL);
    dup2(inRead, 0);
    switch (options.standardOutput) {
    case RunOptions::Output::captured:
        dup2(outWrite, 1);
        break;
    case RunOptions::Output::devFull: {
        const int full = open("/dev/full", O_WRONLY);
        dup2(full, 1);
        break;
    }
    case RunOptions::Output::closed:
        close(1);
        break;
    case RunOptions::Output::brokenPipe: {
        int ends[2];
        if (pipe(ends) == 0) {
            close(ends[0]);
            dup2(ends[1], 1);
        }
        break;
    }
    case RunOptions::Output::terminal:
        break;
    }
    if (options.standardOutput == RunOptions::Output::terminal) {
        // A session of its own, with the terminal as its controlling terminal.
        setsid();
        ioctl(inRead, TIOCSCTTY, 0);
        dup2(inRead, 1);
        dup2(inRead, 2);
    } else {
        dup2(errWrite, 2);
    }
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
        _exit(127);
    }
    if (options.removeWorkingDirectory && rmdir(options.workingDirectory.c_str()) != 0) {
        _exit(127);
    }
    if (options.fileSizeLimit) {
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.addressSpaceLimit) {
        const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
        setrlimit(RLIMIT_AS, &limit);
    }
    execvpe(argv[0], argv.data(), envp.data());
    _exit(127);
}

void pumpPipes(int inWrite, const std::string& input, int outRead, int errRead, RunResult& result) {
    std::size_t sent = 0;
    if (input.empty()) {
        close(inWrite);
        inWrite = -1;
    }
    std::array<char, 65536> buffer{};
    while (inWrite >= 0 || outRead >= 0 || errRead >= 0) {
        std::vector<pollfd> fds;
        if (inWrite >= 0)
            fds.push_back({inWrite, POLLOUT, 0});
        if (outRead >= 0)
            fds.push_back({outRead, POLLIN, 0});
        if (errRead >= 0)
            fds.push_back({errRead, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        for (const pollfd& p : fds) {
            if (p.revents == 0)
                continue;
            if (p.fd == inWrite) {
                const ssize_t n = write(inWrite, input.data() + sent, input.size() - sent);
                if (n > 0)
                    sent += static_cast<std::size_t>(n);
                if (n < 0 || sent == input.size()) {
                    close(inWrite);
                    inWrite = -1;
                }
            } else {
                const ssize_t n = read(p.fd, buffer.data(), buffer.size());
                if (n > 0) {
                    (p.fd == outRead ? result.out : result.err)
                        .append(buffer.data(), static_cast<std::size_t>(n));
                } else {
                    close(p.fd);
                    (p.fd == outRead ? outRead : errRead) = -1;
                }
            }
        }
    }
}

void waitForExit(pid_t child, RunResult& result) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
}

// A run that shows nothing new for this long has hung; it is ended, and the test fails.
constexpr int kTerminalQuietLimitMs = 20000;
constexpr unsigned short kTerminalRows = 50;
constexpr unsigned short kTerminalColumns = 400;

int openTerminal(std::string& secondaryName) {
    const int primary = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (primary < 0 || grantpt(primary) != 0 || unlockpt(primary) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    secondaryName = ptsname(primary);
    return primary;
}

// The program on a pseudo-terminal of its own: what it shows is read until the last holder of
// the terminal has closed it, and the input is typed once the awaited text has been shown.
RunResult runInTerminal(const std::vector<char*>& argv, const std::vector<char*>& envp,
                        const RunOptions& options, bool underWine) {
    std::string secondaryName;
    const int primary = openTerminal(secondaryName);
    const int secondary = open(secondaryName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (secondary < 0) {
        throw std::runtime_error("cannot open " + secondaryName);
    }
    // Wide enough that no line of the program wraps. Typed keys reach the program as typed:
    // wine's console takes a carriage return for Enter, and would take the line feed the
    // terminal makes of it, were the answer typed before the console takes the terminal
    // over, for Ctrl+J.
    const winsize size{kTerminalRows, kTerminalColumns, 0, 0};
    ioctl(secondary, TIOCSWINSZ, &size);
    termios modes{};
    if (tcgetattr(secondary, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
        tcsetattr(secondary, TCSANOW, &modes);
    }
    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        execChild(argv, envp, options, secondary, -1, -1, underWine);
    }
    close(secondary);

    RunResult result;
    bool typed = options.standardInput.empty();
    std::array<char, 4096> buffer{};
    for (;;) {
        if (!typed && result.out.find(options.typeInputAfter) != std::string::npos) {
            const ssize_t n =
                write(primary, options.standardInput.data(), options.standardInput.size());
            typed = n == static_cast<ssize_t>(options.standardInput.size());
        }
        pollfd p{primary, POLLIN, 0};
        const int ready = poll(&p, 1, kTerminalQuietLimitMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            kill(child, SIGKILL);
            result.err = "the run showed nothing for " +
                         std::to_string(kTerminalQuietLimitMs / 1000) + " s and was ended";
            break;
        }
        const ssize_t n = read(primary, buffer.data(), buffer.size());
        if (n <= 0) {
            break; // EIO: nobody holds the terminal any more
        }
        result.out.append(buffer.data(), static_cast<std::size_t>(n));
    }
    close(primary);
    waitForExit(child, result);
    return result;
}

} // namespace

bool testingNativeProgram() {
    return programCommand() == std::vector<std::string>{MISSIONFIX_EXE};
}

bool testingWindowsProgram() {
    std::string program = programCommand().back();
    std::transform(program.begin(), program.end(), program.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return program.ends_with(".exe");
}

std::filesystem::path programUnderTestFile() {
    return programCommand().back();
}

std::filesystem::path nativeToolFile(std::string_view name) {
    const std::string_view crossNative = MISSIONFIX_NATIVE_EXE;
    const std::filesystem::path program = crossNative.empty() ? MISSIONFIX_EXE : crossNative;
    return program.parent_path() / "tools" / name;
}

bool programUsesAddressSanitizer() {
    return testingNativeProgram() && kBuiltWithAddressSanitizer;
}

namespace {

RunResult runCommand(std::vector<std::string> words, const std::vector<std::string>& arguments,
                     const RunOptions& options, bool underWine) {
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argumentPointers(words);
    std::vector<std::string> variables = programEnvironment(options);
    std::vector<char*> envp = argumentPointers(variables);
    if (options.standardOutput == RunOptions::Output::terminal) {
        return runInTerminal(argv, envp, options, underWine);
    }

    int in[2], out[2], err[2];
    makePipe(in);
    makePipe(out);
    makePipe(err);
    // Writing to a child that has stopped reading must not kill the test.
    signal(SIGPIPE, SIG_IGN);

    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        execChild(argv, envp, options, in[0], out[1], err[1], underWine);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);

    RunResult result;
    pumpPipes(in[1], options.standardInput, out[0], err[0], result);
    waitForExit(child, result);
    return result;
}

} // namespace

RunResult runProgram(const std::vector<std::string>& arguments, const RunOptions& options) {
    const bool underWine = options.program == Program::underTest && testingWindowsProgram();
    return runCommand(programCommand(options.program), arguments, options, underWine);
}

RunResult runTool(std::string_view name, const std::vector<std::string>& arguments,
                  const RunOptions& options) {
    return runCommand(toolCommand(name), arguments, options, testingWindowsProgram());
}

RunningTool::RunningTool(std::string_view name, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory) {
    std::vector<std::string> words = toolCommand(name);
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = argumentPointers(words);
    RunOptions options;
    options.workingDirectory = workingDirectory;
    std::vector<std::string> variables = programEnvironment(options);
    const std::vector<char*> envp = argumentPointers(variables);

    int in[2], out[2];
    makePipe(in);
    makePipe(out);
    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        execChild(argv, envp, options, in[0], out[1], STDERR_FILENO, testingWindowsProgram());
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
}

RunningTool::~RunningTool() {
    close(input_);
    close(output_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
}

std::string RunningTool::readLine() {
    std::string line;
    char c = 0;
    for (;;) {
        const ssize_t n = read(output_, &c, 1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0 || c == '\n') {
            break;
        }
        line += c;
    }
    if (line.ends_with('\r')) {
        line.pop_back();
    }
    return line;
}

} // namespace missionfix::testing
