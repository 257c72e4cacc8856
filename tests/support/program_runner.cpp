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
#include <sys/resource.h>
#include <sys/wait.h>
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

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void execChild(const std::vector<char*>& argv, const RunOptions& options, int inRead,
                            int outWrite, int errWrite) {
    // The test ignores SIGPIPE for itself; the program starts as a shell would start it.
    signal(SIGPIPE, SIG_DFL);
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
    }
    dup2(errWrite, 2);
    if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) {
        _exit(127);
    }
    if (options.fileSizeLimit) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*options.fileSizeLimit, *options.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.addressSpaceLimit) {
        const rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
        setrlimit(RLIMIT_AS, &limit);
    }
    execvp(argv[0], argv.data());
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

bool programUsesAddressSanitizer() {
    return testingNativeProgram() && kBuiltWithAddressSanitizer;
}

RunResult runProgram(const std::vector<std::string>& arguments, const RunOptions& options) {
    std::vector<std::string> words = programCommand(options.program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = argumentPointers(words);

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
        execChild(argv, options, in[0], out[1], err[1]);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);

    RunResult result;
    pumpPipes(in[1], options.standardInput, out[0], err[0], result);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

RunningTool::RunningTool(std::string_view name, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory) {
    std::vector<std::string> words = toolCommand(name);
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::vector<char*> argv = argumentPointers(words);
    RunOptions options;
    options.workingDirectory = workingDirectory;

    int in[2], out[2];
    makePipe(in);
    makePipe(out);
    signal(SIGPIPE, SIG_IGN);
    pid_ = fork();
    if (pid_ < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        execChild(argv, options, in[0], out[1], STDERR_FILENO);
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
