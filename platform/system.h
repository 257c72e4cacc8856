// The one door to the operating system. Each platform implements it in a file of its own
// (posix_system.cpp, win32_system.cpp); these are the only files of the program that include
// the system's headers, and nothing else in the program calls the system.
//
// The door throws none of the program's errors: a call that can fail answers with a Result,
// either the value it hands back or the system's error code (errno, GetLastError()), and the
// conditions the program names itself are codes too (conditions.h). The only exceptions that
// can leave it are those of the C++ library itself when memory runs out (std::bad_alloc from
// a string or a vector), which the dialogue shows as "Out of memory". What a failure means to
// the program (which error, with which message) is decided above it, by the streams (stream/)
// and the console (app/console.h). The door itself keeps the ways of its system that no
// caller should have to know: retries, sharing, long paths, links.
//
// May include text/ and the system's headers.
#pragma once

#include "platform/file_id.h"
#include "text/code_page.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace missionfix::platform {

#ifdef _WIN32
using Handle = void*;
#else
using Handle = int;
#endif

// errno on POSIX systems, GetLastError() on Windows.
using ErrorCode = int;

// What a call answered: its value, or the system's error code when it failed, never both.
// Each is reached only through an accessor that checks which it holds, so a failure cannot
// be read as a value: asking a failure for its value (or a success for its code) is a fault
// of the caller and ends the program at once.
template <typename T> class [[nodiscard]] Result {
  public:
    static Result success(T value) { return Result(std::move(value)); }
    static Result failure(ErrorCode code) { return Result(Code{code}); }

    bool failed() const { return answer_.index() == kError; }

    const T& value() const& {
        checkHolds(!failed());
        return std::get<kValue>(answer_);
    }
    T value() && {
        checkHolds(!failed());
        return std::get<kValue>(std::move(answer_));
    }
    ErrorCode error() const {
        checkHolds(failed());
        return std::get<kError>(answer_);
    }

  private:
    // By place, not by type: a handle on POSIX systems is an int, as the code is.
    static constexpr std::size_t kValue = 0;
    static constexpr std::size_t kError = 1;

    struct Code {
        ErrorCode code;
    };
    explicit Result(T value) : answer_(std::in_place_index<kValue>, std::move(value)) {}
    explicit Result(Code failed) : answer_(std::in_place_index<kError>, failed.code) {}

    static void checkHolds(bool holds) {
        if (!holds) {
            std::abort();
        }
    }

    std::variant<T, ErrorCode> answer_;
};

template <typename T> Result<T> success(T value) {
    return Result<T>::success(std::move(value));
}
template <typename T> Result<T> failure(ErrorCode code) {
    return Result<T>::failure(code);
}

// The answer of a call that hands nothing back.
struct Done {};
using Status = Result<Done>;

inline Status success() {
    return success(Done{});
}

// Where a seek counts from.
enum class SeekBase { start, current, end };

// Opens an existing file on a disk for reading. A folder is refused, and so is anything that
// is not a file on a disk (a FIFO, a socket, a device: NUL, CON or COM1 on Windows, a named
// pipe), with the system's code for a seek such a thing cannot do; a FIFO's writer is never
// waited for.
Result<Handle> openForReading(const std::string& path);

// Creates a file for reading and writing, emptying it if it exists (one that is already empty
// is left alone). Refuses, before anything is emptied, a path that reaches one of the
// protected files (a link to the input, say), as a file in use, and anything that is not a
// file on a disk (a FIFO, a device, a pipe), as the mission is refused.
Result<Handle> createForReadWrite(const std::string& path, std::span<const FileId> protectedFiles);

// Fails when the system reports a failure at close (data that never reached the disk).
Status close(Handle handle);

// One read or write call; the bytes moved, 0 at the end of the file. Interrupted calls are
// retried.
Result<std::size_t> readSome(Handle handle, void* buffer, std::size_t count);
Result<std::size_t> writeSome(Handle handle, const void* buffer, std::size_t count);

// Moves the position and answers the new one; a failed move (a target before the start of the
// file among others) leaves the position where it was.
Result<std::int64_t> seek(Handle handle, std::int64_t offset, SeekBase base);

Result<std::int64_t> sizeOf(Handle handle);
// The file's id; an unknown one (FileId{}, see FileId::known) when the system cannot tell it,
// which is an answer of its own, not a failure.
FileId idOf(Handle handle);
// The id of the file a path reaches, without opening it for reading or writing; fails when no
// file can be reached there, and may answer an unknown id for one that can.
Result<FileId> idOfPath(const std::string& path);

// The path absolute, with "." and ".." folded away; fails when the current folder cannot be
// found (it has been removed, say).
Result<std::string> fullPathName(const std::string& path);

// The system's text for an error code, trailing blanks, control characters and full stops
// removed.
std::string systemErrorText(ErrorCode code);

// The system's ANSI code page, the 8-bit text of the programs of the editor's era. Text inside
// the program is UTF-8 on Windows (see text/utf.h); on POSIX systems names are bytes that are
// passed on as they are, and this code page holds every byte as itself.
const text::CodePage& ansiCodePage();

// The command-line arguments, the program's own name not counted and empty ones dropped.
std::vector<std::string> programArguments(int argc, char** argv);

// Console. At start-up the standard handles are prepared: a closed one is reserved so that
// no file the program opens can take its place, and a write to a closed pipe, or past the
// file-size limit, becomes a write error instead of ending the program; writes to them then
// fail as they should.
void prepareStandardHandles();
bool standardOutputIsConsole();
// Writes every byte; a console on Windows is given the text in UTF-16, a file or a pipe the
// ANSI code page.
Status writeStandardOutput(const char* data, std::size_t count);
// The last words: written as far as they go, failures ignored.
void writeStandardError(const char* data, std::size_t count) noexcept;
// One read call on standard input; 0 at the end of the input.
Result<std::size_t> readStandardInput(char* buffer, std::size_t count);

// The program's file name, as the unhandled-error report names it, and the address of a
// code location relative to the loaded image.
std::string moduleFileName();
std::uintptr_t relativeCodeAddress(const void* address);

} // namespace missionfix::platform
