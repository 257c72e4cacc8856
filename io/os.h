// The one door to the operating system. Each platform implements these functions in a file
// of its own (posix_os.cpp, win32_os.cpp); nothing else in the program calls the system.
#pragma once

#include "io/file_id.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace missionfix::os {

#ifdef _WIN32
using Handle = void*;
#else
using Handle = int;
#endif

enum class SeekOrigin { beginning, current, end };

// Opens an existing file for reading, without waiting for a FIFO's writer (one without a
// writer reads as empty); throws EFOpenError.
Handle openForReading(const std::string& path);

// Creates a file for reading and writing, emptying it if it exists. Refuses, before anything
// is emptied, a path that reaches one of the protected files (a link to the input, say);
// throws EFCreateError.
Handle createForReadWrite(const std::string& path, std::span<const FileId> protectedFiles);

// Returns false when the system reports a failure (data that never reached the disk).
bool close(Handle handle) noexcept;

// One read or write call; returns the bytes moved, 0 at the end of the file or on failure.
// Interrupted calls are retried.
std::size_t readSome(Handle handle, void* buffer, std::size_t count);
std::size_t writeSome(Handle handle, const void* buffer, std::size_t count);

// Moves the position; returns the new one, or the unchanged one when the target lies before
// the start of the file.
std::int64_t seek(Handle handle, std::int64_t offset, SeekOrigin origin);

std::int64_t sizeOf(Handle handle);
// The file's id; an unknown one (see FileId::known) when the system cannot tell it.
FileId idOf(Handle handle);
std::optional<FileId> idOfPath(const std::string& path);

// The path as the user's messages show it: absolute, with "." and ".." folded away; as given
// when the current folder cannot be found.
std::string fullPathName(const std::string& path);

// The system's text for an error code, trailing blanks, control characters and full stops
// removed.
std::string systemErrorText(int code);

// The code used for "this path would overwrite a file that must stay untouched".
int fileInUseError();

// The system's ANSI code page, the 8-bit text of the programs of the editor's era: the
// mission's "NAME" chunk is written in it, and so is console text sent to a file or a pipe.
// Text inside the program is UTF-8 on Windows (see io/text.h); on POSIX systems names are
// bytes that are passed on as they are, and these three return their text unchanged.
//
// Every character the code page cannot hold becomes '?', never a lookalike.
std::string toAnsiCodePage(std::string_view text);
// The text in the code page when the code page holds every character of it; else nothing.
std::optional<std::string> toAnsiCodePageExactly(std::string_view text);
// Text given in the code page, as the program holds it.
std::string fromAnsiCodePage(std::string_view bytes);

// The command-line arguments, the program's own name not counted and empty ones dropped.
std::vector<std::string> programArguments(int argc, char** argv);

// Console. At start-up the standard handles are prepared: a closed one is reserved so that
// no file the program opens can take its place, and a write to a closed pipe, or past the
// file-size limit, becomes a write error instead of ending the program; writes to them then
// fail as they should.
void prepareStandardHandles();
bool standardOutputIsConsole();
// Writes all bytes or throws EInOutError with the system's text.
void writeStandardOutput(const char* data, std::size_t count);
void writeStandardError(const char* data, std::size_t count) noexcept;
// One read call on standard input; returns 0 at the end of the input.
std::size_t readStandardInput(char* buffer, std::size_t count);

// The program's file name, as the unhandled-error report names it, and the address of a
// code location relative to the loaded image.
std::string moduleFileName();
std::uintptr_t relativeCodeAddress(const void* address);

} // namespace missionfix::os
