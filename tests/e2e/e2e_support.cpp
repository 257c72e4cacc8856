#include "gtest/gtest.h"

#include "tests/e2e/e2e_support.h"

#include "io/text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace missionfix::testing {

namespace {

void putU32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

::testing::AssertionResult sameBytes(const char* actualExpr, const char* expectedExpr,
                                     const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    const auto around = [at](const std::string& bytes) {
        return ::testing::PrintToString(bytes.substr(at, 16));
    };
    return ::testing::AssertionFailure()
           << actualExpr << " differs from " << expectedExpr << ": " << actual.size()
           << " bytes against " << expected.size() << ", first difference at offset " << at << ": "
           << around(actual) << " against " << around(expected);
}

std::string failureOutput(std::string_view message) {
    return "\r\nFAIL:" + std::string(message) + "\r\n\r\n\r\n(close this window)\r\n";
}

std::string expectedRepairedCopy(samples::MissionParts parts, std::string_view missionName,
                                 std::string_view repairedText) {
    if (parts.form == samples::MissionForm::editor) {
        parts.form = samples::MissionForm::fixed;
        parts.nameBody = std::string(missionName.substr(0, 32));
        parts.nameBody.resize(32, '\0');
        parts.authBody = std::string(2000, '\0');
        parts.landId = "LAND";
    }
    parts.textBody = std::string(repairedText);
    parts.trailing.clear();
    std::string bytes = samples::buildMission(parts);
    putU32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    return bytes;
}

std::string expectedRepairedCopy(const samples::MissionParts& parts, std::string_view missionName) {
    return expectedRepairedCopy(parts, missionName, parts.textBody);
}

std::string expectedPicture(const samples::Land& land) {
    return samples::expectedLandPicture(land.palette, land.pixels);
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

namespace {

// Code page 1252 is Latin-1 but for 0x80 to 0x9F, where it holds these characters (0 where
// it holds none).
constexpr std::array<char16_t, 32> kCodePage1252From0x80 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char inCodePage1252(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return static_cast<char>(unit);
    }
    for (std::size_t i = 0; i < kCodePage1252From0x80.size(); ++i) {
        if (kCodePage1252From0x80[i] == unit && unit != 0) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

} // namespace

std::string inAnsiCodePage(std::string_view utf8) {
    if (!testingWindowsProgram()) {
        return std::string(utf8);
    }
    const std::u16string units = text::toUtf16(utf8);
    std::string bytes;
    for (std::size_t i = 0; i < units.size(); ++i) {
        bytes += inCodePage1252(units[i]);
        if (isHighSurrogate(units[i])) {
            ++i; // a surrogate pair is one character, and one question mark
        }
    }
    return bytes;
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
