// The conditions the program names itself, each with the system code it is reported as on
// each platform: the user reads the system's own text for it, in the system's language, like
// any other failure of a file. Listed once, here; the doors answer with these codes, and the
// streams and the console show them as they show any code.
//
// No system header: POSIX codes are the standard <cerrno> names, Windows codes the numbers
// of winerror.h, which win32_system.cpp checks against the names.
#pragma once

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace missionfix::platform {

enum class Condition {
    // A path that would overwrite a file that must stay untouched (the mission, through a
    // link): the file is in use, by this very run.
    fileInUse,
    // Not a file on a disk (a FIFO, a socket, a device, a named pipe): the program moves about
    // in its files, which such a thing does not allow, and the text says so.
    notAFileOnADisk,
    // A write that the system reported as done but that moved no byte.
    nothingWritten,
    // A standard handle that was closed when the program started.
    handleClosed,
    // How many there are; not a condition.
    count
};

inline constexpr std::size_t kConditionCount = static_cast<std::size_t>(Condition::count);

struct ConditionCodes {
    Condition condition;
    int posix;   // errno
    int windows; // GetLastError()
};

// One row a condition, in the enum's order, so that a condition finds its row by its value.
inline constexpr std::array<ConditionCodes, kConditionCount> kConditionCodes = {{
    {Condition::fileInUse, EBUSY, 32 /* ERROR_SHARING_VIOLATION */},
    {Condition::notAFileOnADisk, ESPIPE, 132 /* ERROR_SEEK_ON_DEVICE */},
    {Condition::nothingWritten, EIO, 29 /* ERROR_WRITE_FAULT */},
    {Condition::handleClosed, EBADF, 6 /* ERROR_INVALID_HANDLE */},
}};

constexpr bool rowsFollowTheEnum() {
    for (std::size_t i = 0; i < kConditionCount; ++i) {
        if (static_cast<std::size_t>(kConditionCodes[i].condition) != i) {
            return false;
        }
    }
    return true;
}
static_assert(rowsFollowTheEnum(), "each condition's row stands at its value");

// A value that is no condition (Condition::count, or one cast from a number) has no row: in a
// constant expression it does not compile, and at run time it is an internal error.
constexpr const ConditionCodes& codesOf(Condition condition) {
    const auto index = static_cast<std::size_t>(condition);
    if (index >= kConditionCount) {
        std::abort();
    }
    return kConditionCodes[index];
}

// The code the condition is reported as where the program runs.
constexpr int codeOf(Condition condition) {
#ifdef _WIN32
    return codesOf(condition).windows;
#else
    return codesOf(condition).posix;
#endif
}

} // namespace missionfix::platform
