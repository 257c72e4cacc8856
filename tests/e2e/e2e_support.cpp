// What the end-to-end tests expect of the program (see e2e_support.h).
#include "gtest/gtest.h"

#include "tests/e2e/e2e_support.h"

#include "tests/support/code_pages.h"
#include "text/code_page.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace missionfix::testing {

std::string failureOutput(std::string_view message) {
    return "\r\nFAIL:" + std::string(message) + "\r\n\r\n\r\n(close this window)\r\n";
}

std::filesystem::path hostPath(const TempDir& dir, std::string_view name) {
    std::string onHost(name);
    if (testingWindowsProgram()) {
        std::replace(onHost.begin(), onHost.end(), '\\', '/');
    }
    return dir / onHost;
}

std::string programPath(std::string_view name) {
    std::string path(name);
    if (testingWindowsProgram()) {
        std::replace(path.begin(), path.end(), '/', '\\');
    }
    return path;
}

std::string inAnsiCodePage(std::string_view utf8) {
    if (!testingWindowsProgram()) {
        return std::string(utf8);
    }
    return text::toCodePage(utf8, codePage1252());
}

std::string shownPath(const TempDir& dir, std::string_view name) {
    std::string shown = hostPath(dir, name).lexically_normal().string();
    if (testingWindowsProgram()) {
        // Wine shows the root of this machine as drive Z:.
        std::replace(shown.begin(), shown.end(), '/', '\\');
        shown.insert(0, "Z:");
    }
    return shown;
}

std::optional<std::string> whyNoAddressSpaceLimit() {
    if (programUsesAddressSanitizer()) {
        return "an address-space limit cannot be combined with AddressSanitizer";
    }
    if (!testingNativeProgram()) {
        return "an emulator such as wine does not start within the address-space limit";
    }
    return std::nullopt;
}

std::string programModuleName() {
    return testingWindowsProgram() ? "missionfix.exe" : "missionfix";
}

std::string shownSystemText(int errorCode) {
    if (!testingWindowsProgram()) {
        return std::strerror(errorCode);
    }
    // The Windows error met in the situation that the POSIX error names, with its text as
    // wine gives it (wine's English texts are shorter than those of Windows itself).
    switch (errorCode) {
    case ENOENT:
        return "File not found"; // ERROR_FILE_NOT_FOUND
    case EISDIR:
        return "Access denied"; // ERROR_ACCESS_DENIED: a folder opened or created as a file
    case EBUSY:
        return "Sharing violation"; // ERROR_SHARING_VIOLATION
    case ENOSPC:
        return "Disk full"; // ERROR_DISK_FULL
    case EPIPE:
        return "Pipe not connected"; // ERROR_PIPE_NOT_CONNECTED
    case EBADF:
        return "Invalid handle"; // ERROR_INVALID_HANDLE
    case ESPIPE:
        return "Seek error"; // ERROR_SEEK_ON_DEVICE: a device or a pipe given as the mission
    default:
        ADD_FAILURE() << "no Windows text is known for error " << errorCode;
        return std::strerror(errorCode);
    }
}

RunResult MissionRun::runOn(std::string_view name, const RunOptions& extra) {
    RunOptions options = extra;
    options.workingDirectory = dir.path();
    return runProgram({std::string(name)}, options);
}

} // namespace missionfix::testing
