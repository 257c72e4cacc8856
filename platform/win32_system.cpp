// Windows implementation of the system door (see system.h), through kernel32 only.
//
// The program talks to Windows in UTF-16 (the "W" functions): names in any language, console
// text in any language. Text is held inside as UTF-8 and converted only here, at the door
// (text/utf.h); the ANSI code page appears only where the result is fixed bytes: the "NAME"
// chunk and console text sent to a file or a pipe (text/code_page.h).
//
// Files are held without sharing while they are open, so no other program (and no second
// path to the same file) can change or empty them under the program. Errors are
// GetLastError() codes; their text is the system's own.
#include "platform/system.h"
#include "platform/windows_code_page.h"

#include "platform/conditions.h"
#include "platform/wide_text.h"

#include "text/code_page.h"
#include "text/command_line.h"
#include "text/system_text.h"
#include "text/utf.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace missionfix::platform {

namespace {

constexpr DWORD kNoSharing = 0;
constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Virus scanners, the search indexer and sync clients open a new or changed file for a
// moment, without sharing; a file they hold is tried again, with growing waits, for about two
// seconds in all before the failure stands.
constexpr DWORD kFirstRetryWaitMs = 20;
constexpr DWORD kRetryBudgetMs = 2000;

// The old limit on a path, its terminating zero included. A longer full path is handed to
// Windows in its "\\?\" form, which every Windows version takes whatever the length and
// whatever the system's long-path setting.
constexpr std::size_t kOldPathLimit = MAX_PATH;
constexpr std::wstring_view kLongPathPrefix = L"\\\\?\\";
constexpr std::wstring_view kLongUncPathPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePathPrefix = L"\\\\.\\";
constexpr std::wstring_view kUncPathPrefix = L"\\\\";

// The conditions' table holds the codes as numbers, having no system header to name them.
static_assert(codesOf(Condition::fileInUse).windows == ERROR_SHARING_VIOLATION);
static_assert(codesOf(Condition::notAFileOnADisk).windows == ERROR_SEEK_ON_DEVICE);
static_assert(codesOf(Condition::nothingWritten).windows == ERROR_WRITE_FAULT);
static_assert(codesOf(Condition::handleClosed).windows == ERROR_INVALID_HANDLE);

DWORD conditionCode(Condition condition) {
    return static_cast<DWORD>(codeOf(condition));
}

constexpr int kStandardHandles = 3;
constexpr std::array<DWORD, kStandardHandles> kStandardHandleIds = {
    STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
struct StandardHandle {
    HANDLE handle = nullptr; // null: closed or never given
    bool console = false;
};
// Filled at start-up.
std::array<StandardHandle, kStandardHandles> standardHandles{};

const StandardHandle& standardHandle(int which) {
    return standardHandles[static_cast<std::size_t>(which)];
}

// One call moves at most this many bytes; the callers loop for the rest.
DWORD clampToDword(std::size_t count) {
    return static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
}

// Asks a function that fills a wide buffer and answers with the length it needs (terminating
// zero included) when the buffer is too small, or with the length it wrote; 0 on failure.
template <typename Fill> std::wstring askForText(Fill fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = fill(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) {
            return {};
        }
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        // Too small (or, for a folder that changed in between, still too small): grow.
        buffer.resize(std::max<std::size_t>(n, buffer.size() * 2));
    }
}

std::wstring fullPathOf(const std::wstring& path) {
    return askForText([&path](wchar_t* buffer, DWORD size) {
        return GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
}

// The path as Windows is given it: as the user wrote it while its full form is within the
// old limit, else the "\\?\" form of the full path.
std::wstring systemPath(const std::string& path) {
    std::wstring given = wide(path);
    if (given.starts_with(kLongPathPrefix) || given.starts_with(kDevicePathPrefix)) {
        return given;
    }
    const std::wstring full = fullPathOf(given);
    if (full.empty() || full.size() < kOldPathLimit) {
        return given;
    }
    if (full.starts_with(kUncPathPrefix)) {
        return std::wstring(kLongUncPathPrefix) + full.substr(kUncPathPrefix.size());
    }
    return std::wstring(kLongPathPrefix) + full;
}

bool isPassingLock(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// CreateFileW without sharing, waiting out a lock that another program holds for a moment.
HANDLE openUnshared(const std::string& path, DWORD access, DWORD disposition) {
    const std::wstring name = systemPath(path);
    DWORD waited = 0;
    DWORD wait = kFirstRetryWaitMs;
    for (;;) {
        const HANDLE handle = CreateFileW(name.c_str(), access, kNoSharing, nullptr, disposition,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        const DWORD error = GetLastError();
        if (handle != INVALID_HANDLE_VALUE || !isPassingLock(error) || waited >= kRetryBudgetMs) {
            SetLastError(error);
            return handle;
        }
        const DWORD pause = std::min(wait, kRetryBudgetMs - waited);
        Sleep(pause);
        waited += pause;
        wait *= 2;
    }
}

// Closes a file that the call opening it gives up on, keeping the code it fails with.
Result<Handle> closeAndFail(HANDLE handle, DWORD code) {
    CloseHandle(handle);
    return failure<Handle>(static_cast<ErrorCode>(code));
}

// The 128-bit id where the system has one (Windows 8 and later; ReFS needs all 128 bits),
// else the 64-bit file index.
FileId idFromFileIdInfo(HANDLE handle) {
    FILE_ID_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileIdInfo, &info, sizeof info)) {
        return FileId{};
    }
    static_assert(sizeof info.FileId.Identifier == 16);
    FileId id{info.VolumeSerialNumber, 0, 0};
    std::memcpy(&id.index, info.FileId.Identifier, sizeof id.index);
    std::memcpy(&id.indexHigh, info.FileId.Identifier + sizeof id.index, sizeof id.indexHigh);
    return id;
}

// The 64-bit file index of every Windows version; unknown when the system cannot tell it.
FileId idFromFileInformation(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) {
        return FileId{};
    }
    return FileId{info.dwVolumeSerialNumber,
                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, 0};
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

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && GetConsoleMode(handle, &mode) != 0;
}

// Writes every unit of the text, bytes through WriteFile or UTF-16 through WriteConsoleW;
// returns NO_ERROR or the code of the write that failed.
template <typename Unit, typename Write>
DWORD writeAll(HANDLE handle, std::basic_string_view<Unit> text, Write write) {
    while (!text.empty()) {
        DWORD written = 0;
        if (!write(handle, text.data(), clampToDword(text.size()), &written, nullptr)) {
            return GetLastError();
        }
        if (written == 0) {
            return conditionCode(Condition::nothingWritten);
        }
        text.remove_prefix(written);
    }
    return NO_ERROR;
}

// A console shows text in any language in UTF-16; a file or a pipe gets the ANSI code page,
// the bytes that programs reading it have always had.
DWORD writeText(const StandardHandle& target, std::string_view utf8) {
    if (target.handle == nullptr) {
        return conditionCode(Condition::handleClosed);
    }
    if (target.console) {
        const std::wstring characters = wide(utf8);
        return writeAll(target.handle, std::wstring_view(characters), WriteConsoleW);
    }
    const std::string bytes = text::toCodePage(utf8, ansiCodePage());
    return writeAll(target.handle, std::string_view(bytes), WriteFile);
}

// A code page of Windows by its number, as Windows converts to it.
class WindowsCodePage final : public text::CodePage {
  public:
    explicit WindowsCodePage(UINT number) : number_(number) {}

    // WC_NO_BEST_FIT_CHARS: a lookalike (L for Ł) would name another file. UTF-8, which
    // Windows 10 and later may be set to use as the ANSI code page, holds every character and
    // takes no flags (nor does it answer whether it used the default character).
    std::optional<std::string> characterBytes(std::string_view character) const override {
        const std::wstring units = wide(character);
        const bool utf8 = number_ == CP_UTF8;
        const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
        std::array<char, 8> bytes{};
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(
            number_, flags, units.data(), static_cast<int>(units.size()), bytes.data(),
            static_cast<int>(bytes.size()), nullptr, utf8 ? nullptr : &usedDefault);
        if (n <= 0 || usedDefault) {
            return std::nullopt;
        }
        return std::string(bytes.data(), static_cast<std::size_t>(n));
    }

  private:
    UINT number_;
};

} // namespace

Result<Handle> openForReading(const std::string& path) {
    // A folder cannot be opened this way: Windows refuses it with "access denied".
    const HANDLE handle = openUnshared(path, GENERIC_READ, OPEN_EXISTING);
    if (handle == INVALID_HANDLE_VALUE) {
        return failure<Handle>(GetLastError());
    }
    // A mission is read by moving about in it (the editor's chunk is skipped by its length, the
    // land is found by its place), which only a file on a disk allows. A device (NUL, AUX,
    // COM1, also as nul.dat) or a named pipe is refused with the system's code for a seek on a
    // device: its text says what such a thing lacks, where ERROR_INVALID_FUNCTION's
    // ("Incorrect function") would say nothing.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return closeAndFail(handle, conditionCode(Condition::notAFileOnADisk));
    }
    return success(handle);
}

Result<Handle> createForReadWrite(const std::string& path, std::span<const FileId> protectedFiles) {
    // Opened without truncation so that the file can be checked against the protected ones
    // before a single byte of it is lost. A protected file that is open (the input during the
    // repair) already refuses to be opened again, as it is held without sharing; the check
    // catches one that is closed by now but reached through a link.
    const HANDLE handle = openUnshared(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (handle == INVALID_HANDLE_VALUE) {
        return failure<Handle>(GetLastError());
    }
    if (isProtectedFile(idOf(handle), protectedFiles)) {
        return closeAndFail(handle, conditionCode(Condition::fileInUse));
    }
    // An output is a file on a disk, as the mission is: what is written to a device (NUL, a
    // link to one) or a pipe is gone, and the picture could never be made from a repaired
    // copy that is not there.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        return closeAndFail(handle, conditionCode(Condition::notAFileOnADisk));
    }
    // A fresh handle stands at offset 0, so this empties the file. One that is already empty
    // (a new one) is left alone, as on POSIX systems: emptying it changes nothing, and where a
    // file system needs room to do it (wine extends a file by writing a byte), a full disk
    // would fail the run at the creation instead of at the first write.
    LARGE_INTEGER size{};
    const bool empty = GetFileSizeEx(handle, &size) && size.QuadPart == 0;
    if (!empty && !SetEndOfFile(handle)) {
        return closeAndFail(handle, GetLastError());
    }
    return success(handle);
}

Status close(Handle handle) {
    if (!CloseHandle(handle)) {
        return failure<Done>(GetLastError());
    }
    return success();
}

Result<std::size_t> readSome(Handle handle, void* buffer, std::size_t count) {
    DWORD n = 0;
    if (!ReadFile(handle, buffer, clampToDword(count), &n, nullptr)) {
        return failure<std::size_t>(GetLastError());
    }
    return success<std::size_t>(n);
}

Result<std::size_t> writeSome(Handle handle, const void* buffer, std::size_t count) {
    DWORD n = 0;
    if (!WriteFile(handle, buffer, clampToDword(count), &n, nullptr)) {
        return failure<std::size_t>(GetLastError());
    }
    return success<std::size_t>(n);
}

Result<std::int64_t> seek(Handle handle, std::int64_t offset, SeekBase base) {
    const DWORD method = base == SeekBase::start     ? FILE_BEGIN
                         : base == SeekBase::current ? FILE_CURRENT
                                                     : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    if (!SetFilePointerEx(handle, distance, &position, method)) {
        return failure<std::int64_t>(GetLastError());
    }
    return success<std::int64_t>(position.QuadPart);
}

Result<std::int64_t> sizeOf(Handle handle) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) {
        return failure<std::int64_t>(GetLastError());
    }
    return success<std::int64_t>(size.QuadPart);
}

FileId idOf(Handle handle) {
    const FileId id = idFromFileIdInfo(handle);
    return id.known() ? id : idFromFileInformation(handle);
}

Result<FileId> idOfPath(const std::string& path) {
    // No access asked for, so this succeeds even on a file held without sharing.
    const HANDLE handle = CreateFileW(systemPath(path).c_str(), 0, kShareEverything, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return failure<FileId>(GetLastError());
    }
    // An id the system cannot tell is an unknown one, not a failure to reach the file.
    const FileId id = idOf(handle);
    CloseHandle(handle);
    return success(id);
}

Result<std::string> fullPathName(const std::string& path) {
    const std::wstring full = fullPathOf(wide(path));
    if (full.empty()) {
        return failure<std::string>(GetLastError());
    }
    return success(narrow(full));
}

std::string systemErrorText(ErrorCode code) {
    std::array<wchar_t, 1024> buffer{};
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(code), 0, buffer.data(),
                                   static_cast<DWORD>(buffer.size()), nullptr);
    return trimSystemText(narrow(std::wstring_view(buffer.data(), n)));
}

const text::CodePage& ansiCodePage() {
    static const WindowsCodePage codePage(GetACP());
    return codePage;
}

std::unique_ptr<const text::CodePage> windowsCodePage(unsigned number) {
    if (!IsValidCodePage(number)) {
        return nullptr;
    }
    return std::make_unique<const WindowsCodePage>(number);
}

std::vector<std::string> programArguments(int, char**) {
    // The run-time's argv follows other quoting rules (backslashes escape quotes there) and
    // is 8-bit; the program splits the UTF-16 command line itself, by the rule of
    // text/command_line.h. Its separators and quotes are ASCII, so the UTF-8 form splits alike.
    std::vector<std::string> words = splitCommandLine(narrow(GetCommandLineW()));
    if (!words.empty()) {
        words.erase(words.begin()); // the program's own name
    }
    return words;
}

void prepareStandardHandles() {
    for (std::size_t which = 0; which < kStandardHandles; ++which) {
        const HANDLE handle = validStandardHandle(kStandardHandleIds[which]);
        standardHandles[which] = {handle, isConsole(handle)};
    }
}

bool standardOutputIsConsole() {
    return standardHandle(1).console;
}

Status writeStandardOutput(const char* data, std::size_t count) {
    const DWORD error = writeText(standardHandle(1), std::string_view(data, count));
    if (error != NO_ERROR) {
        return failure<Done>(error);
    }
    return success();
}

void writeStandardError(const char* data, std::size_t count) noexcept {
    try {
        writeText(standardHandle(2), std::string_view(data, count));
    } catch (...) {
        // Out of memory while converting the last words: nothing left to tell them with.
    }
}

Result<std::size_t> readStandardInput(char* buffer, std::size_t count) {
    const HANDLE input = standardHandle(0).handle;
    if (input == nullptr) {
        return failure<std::size_t>(codeOf(Condition::handleClosed));
    }
    return readSome(input, buffer, count);
}

std::string moduleFileName() {
    const std::wstring path = askForText([](wchar_t* buffer, DWORD size) {
        // A path cut to fit the buffer fills it whole: ask again with more room.
        const DWORD n = GetModuleFileNameW(nullptr, buffer, size);
        return n == size ? size : n;
    });
    if (path.empty()) {
        return "missionfix.exe";
    }
    const std::size_t separator = path.find_last_of(L"\\/:");
    return narrow(separator == std::wstring::npos ? path : path.substr(separator + 1));
}

std::uintptr_t relativeCodeAddress(const void* address) {
    const auto absolute = reinterpret_cast<std::uintptr_t>(address);
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                               GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &module) &&
        module != nullptr) {
        return absolute - reinterpret_cast<std::uintptr_t>(module);
    }
    return absolute;
}

} // namespace missionfix::platform
