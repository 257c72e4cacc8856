// The door's tests' helpers (see door_support.h).
#include "tests/door/door_support.h"

#include "text/utf.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace missionfix::doortest {

namespace {

// A path that already has the prefix is returned as it is, since a second prefix would name
// nothing. The system parses a prefixed path literally, so callers must pass an absolute path in
// backslashes, with no "." or ".." parts.
std::wstring longForm(const std::wstring& path) {
    return path.starts_with(L"\\\\?\\") ? path : L"\\\\?\\" + path;
}

[[noreturn]] void fail(const char* what, const std::wstring& path) {
    throw std::runtime_error(std::string(what) + " " + narrow(path) + ": code " +
                             std::to_string(GetLastError()));
}

} // namespace

TempFolder::TempFolder() {
    // The process id keeps test programs running at once apart, and the counter keeps folders
    // within one process apart: the first two end in "-0" and "-1".
    static std::atomic<unsigned> made{0};
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // GetTempPathW returns 0 on failure and the size it needs when the buffer is too small, so
    // only 1 to MAX_PATH is a length.
    if (n == 0 || n > MAX_PATH) {
        throw std::runtime_error("no temporary folder");
    }
    std::wstring base(temp, n);
    if (!base.ends_with(L'\\')) {
        base += L'\\';
    }
    path_ = base + L"missionfix-door-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(made++);
    makeFolder(path_);
}

TempFolder::~TempFolder() {
    // With an error code the removal reports instead of throwing, which a destructor must not do;
    // what cannot be removed stays behind.
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(longForm(path_)), ignored);
}

std::string TempFolder::operator/(std::string_view name) const {
    return narrow(path_) + "\\" + std::string(name);
}

// Makes the last folder of the path only. The parent must be there already, and a folder that
// exists is a failure too.
void makeFolder(const std::wstring& path) {
    if (!CreateDirectoryW(longForm(path).c_str(), nullptr)) {
        fail("cannot make the folder", path);
    }
}

void writeFile(const std::wstring& path, std::string_view bytes) {
    // An existing file is emptied first, and nobody else can open it until the handle is closed.
    const HANDLE file = CreateFileW(longForm(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fail("cannot create", path);
    }
    DWORD written = 0;
    const BOOL wrote =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    if (!wrote || written != bytes.size()) {
        fail("cannot write", path);
    }
}

std::string wineVersion() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) {
        return {};
    }
    using Version = const char*(__cdecl*)();
    const auto version = reinterpret_cast<Version>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    return version != nullptr ? version() : std::string();
}

} // namespace missionfix::doortest
