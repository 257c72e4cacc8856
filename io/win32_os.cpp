// Windows implementation of the system door (see os.h), through kernel32 only.
//
// Files are held without sharing while they are open, so no other program (and no second
// path to the same file) can change or empty them under the program. Paths and console text
// are 8-bit strings in the system's code page, passed on as they are (the "A" functions).
// Errors are GetLastError() codes; their text is the system's own.
#include "io/os.h"

#include "io/command_line.h"
#include "io/errors.h"
#include "io/system_text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <limits>

namespace missionfix::os {

namespace {

constexpr DWORD kNoSharing = 0;
constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

constexpr int kStandardHandles = 3;
constexpr std::array<DWORD, kStandardHandles> kStandardHandleIds = {
    STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
// Filled at start-up; a null handle stands for one that was closed or never given.
std::array<HANDLE, kStandardHandles> standardHandles = {nullptr, nullptr, nullptr};

HANDLE standardHandle(int which) {
    return standardHandles[static_cast<std::size_t>(which)];
}

// One call moves at most this many bytes; the callers loop for the rest.
DWORD clampToDword(std::size_t count) {
    return static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
}

bool isProtected(const FileId& id, std::span<const FileId> protectedFiles) {
    return std::find(protectedFiles.begin(), protectedFiles.end(), id) != protectedFiles.end();
}

[[noreturn]] void closeAndThrowCannotCreate(HANDLE handle, const std::string& path, int error) {
    CloseHandle(handle);
    throw cannotCreate(path, error);
}

// A handle inherited from a parent that had closed it may be a number no object stands
// behind, or one a file opened later would reuse; such a handle is never written to.
HANDLE validStandardHandle(DWORD id) {
    const HANDLE handle = GetStdHandle(id);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    SetLastError(NO_ERROR);
    if (GetFileType(handle) == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) {
        return nullptr;
    }
    return handle;
}

// Writes everything; returns NO_ERROR or the code of the write that failed.
DWORD writeAll(HANDLE handle, const char* data, std::size_t count) {
    if (handle == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(handle, data, clampToDword(count), &written, nullptr)) {
            return GetLastError();
        }
        if (written == 0) {
            return ERROR_WRITE_FAULT;
        }
        data += written;
        count -= written;
    }
    return NO_ERROR;
}

} // namespace

Handle openForReading(const std::string& path) {
    // A folder cannot be opened this way: Windows refuses it with "access denied".
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, kNoSharing, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw cannotOpen(path, static_cast<int>(GetLastError()));
    }
    return handle;
}

Handle createForReadWrite(const std::string& path, std::span<const FileId> protectedFiles) {
    // Opened without truncation so that the file can be checked against the protected ones
    // before a single byte of it is lost. A protected file that is open (the input during the
    // repair) already refuses to be opened again, as it is held without sharing; the check
    // catches one that is closed by now but reached through a link.
    const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kNoSharing,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throw cannotCreate(path, static_cast<int>(GetLastError()));
    }
    if (isProtected(idOf(handle), protectedFiles)) {
        closeAndThrowCannotCreate(handle, path, fileInUseError());
    }
    // A fresh handle stands at offset 0, so this empties the file.
    if (!SetEndOfFile(handle)) {
        closeAndThrowCannotCreate(handle, path, static_cast<int>(GetLastError()));
    }
    return handle;
}

bool close(Handle handle) noexcept {
    return CloseHandle(handle) != 0;
}

std::size_t readSome(Handle handle, void* buffer, std::size_t count) {
    DWORD n = 0;
    if (!ReadFile(handle, buffer, clampToDword(count), &n, nullptr)) {
        return 0;
    }
    return n;
}

std::size_t writeSome(Handle handle, const void* buffer, std::size_t count) {
    DWORD n = 0;
    if (!WriteFile(handle, buffer, clampToDword(count), &n, nullptr)) {
        return 0;
    }
    return n;
}

std::int64_t seek(Handle handle, std::int64_t offset, SeekOrigin origin) {
    const DWORD method = origin == SeekOrigin::beginning ? FILE_BEGIN
                         : origin == SeekOrigin::current ? FILE_CURRENT
                                                         : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    if (SetFilePointerEx(handle, distance, &position, method)) {
        return position.QuadPart;
    }
    // Refused (a target before the start): the position has not moved.
    distance.QuadPart = 0;
    SetFilePointerEx(handle, distance, &position, FILE_CURRENT);
    return position.QuadPart;
}

std::int64_t sizeOf(Handle handle) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle, &size) ? size.QuadPart : 0;
}

FileId idOf(Handle handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return FileId{};
    }
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

std::optional<FileId> idOfPath(const std::string& path) {
    // No access asked for, so this succeeds even on a file held without sharing.
    const HANDLE handle = CreateFileA(path.c_str(), 0, kShareEverything, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    const FileId id = idOf(handle);
    CloseHandle(handle);
    return id;
}

std::string fullPathName(const std::string& path) {
    // The first call tells the size, terminating zero included; the folder could in theory
    // change in between, so ask until the answer fits.
    std::string full(MAX_PATH, '\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) {
            return path;
        }
        if (n < full.size()) {
            full.resize(n);
            return full;
        }
        full.resize(n);
    }
}

std::string systemErrorText(int code) {
    std::array<char, 1024> buffer{};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, buffer.data(),
                                   static_cast<DWORD>(buffer.size()), nullptr);
    return trimSystemText(std::string(buffer.data(), n));
}

int fileInUseError() {
    return ERROR_SHARING_VIOLATION;
}

bool isLeadByte(unsigned char byte) {
    return IsDBCSLeadByte(byte) != 0;
}

std::vector<std::string> programArguments(int, char**) {
    // The run-time's argv follows other quoting rules (backslashes escape quotes there); the
    // program splits the command line itself, by the rule of io/command_line.h.
    std::vector<std::string> words = splitCommandLine(GetCommandLineA());
    if (!words.empty()) {
        words.erase(words.begin()); // the program's own name
    }
    return words;
}

void prepareStandardHandles() {
    for (int which = 0; which < kStandardHandles; ++which) {
        standardHandles[static_cast<std::size_t>(which)] =
            validStandardHandle(kStandardHandleIds[static_cast<std::size_t>(which)]);
    }
}

bool standardOutputIsConsole() {
    DWORD mode = 0;
    const HANDLE output = standardHandle(1);
    return output != nullptr && GetConsoleMode(output, &mode) != 0;
}

void writeStandardOutput(const char* data, std::size_t count) {
    const DWORD error = writeAll(standardHandle(1), data, count);
    if (error != NO_ERROR) {
        throw EInOutError(systemErrorText(static_cast<int>(error)));
    }
}

void writeStandardError(const char* data, std::size_t count) noexcept {
    writeAll(standardHandle(2), data, count);
}

std::size_t readStandardInput(char* buffer, std::size_t count) {
    const HANDLE input = standardHandle(0);
    if (input == nullptr) {
        return 0;
    }
    // A broken pipe is the end of the input like any other failure.
    DWORD n = 0;
    if (!ReadFile(input, buffer, clampToDword(count), &n, nullptr)) {
        return 0;
    }
    return n;
}

std::string moduleFileName() {
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return "missionfix.exe";
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::uintptr_t relativeCodeAddress(const void* address) {
    const auto absolute = reinterpret_cast<std::uintptr_t>(address);
    HMODULE module = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &module) &&
        module != nullptr) {
        return absolute - reinterpret_cast<std::uintptr_t>(module);
    }
    return absolute;
}

} // namespace missionfix::os
