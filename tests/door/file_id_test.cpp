// File ids as the door reads them (platform/file_id.h, idOf and idOfPath): one file reached
// through two names is one id, two files are two ids, and what the system cannot tell is an
// unknown id, never a failure read anyway and never an id that matches another.
#include "gtest/gtest.h"

#include "platform/file_id.h"
#include "platform/system.h"
#include "tests/door/door_support.h"
#include "tests/support/named_rows.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using missionfix::doortest::narrow;
using missionfix::doortest::TempFolder;
using missionfix::doortest::wide;
using missionfix::doortest::writeFile;
using missionfix::platform::FileId;
using missionfix::platform::idOfPath;
namespace platform = missionfix::platform;

// Long, with spaces and in mixed case, so that its 8.3 name and its upper-case spelling both
// differ from it.
constexpr const char* kMissionName = "Mission of the long hill.dat";

// Another name of the mission, made in the folder; or nothing, with the reason in `why`.
using SecondName = std::function<std::optional<std::string>(const TempFolder&, std::string& why)>;
using missionfix::testing::ByName;
using missionfix::testing::NamedRow;

// The row's name comes first, from NamedRow, and ByName makes the test's name of it.
struct AliasCase : NamedRow {
    SecondName secondName;
};

// A hard link is a second directory entry for the same file, so the id must not depend on the
// name. When none can be made, the reason in `why` turns the test into a skip.
std::optional<std::string> hardLink(const TempFolder& folder, std::string& why) {
    const std::string link = folder / "hard link.dat";
    if (!CreateHardLinkW(wide(link).c_str(), wide(folder / kMissionName).c_str(), nullptr)) {
        why = "the file system makes no hard link (code " + std::to_string(GetLastError()) + ")";
        return std::nullopt;
    }
    return link;
}

// Makes nothing on the disk and sets no reason, so this case is never skipped: it relies on names
// being matched without regard to case.
std::optional<std::string> otherCase(const TempFolder& folder, std::string&) {
    return folder / "MISSION OF THE LONG HILL.DAT";
}

std::optional<std::string> shortName(const TempFolder& folder, std::string& why) {
    const std::wstring name = wide(folder / kMissionName);
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD n = GetShortPathNameW(name.c_str(), buffer, MAX_PATH + 1);
    const std::wstring shortened(buffer, n);
    // A volume that keeps no 8.3 names can hand the path back unchanged. An equal result is
    // therefore no second name, and running on would compare the mission with itself.
    if (n == 0 || n > MAX_PATH || shortened == name) {
        why = "the file system gives the file no short 8.3 name";
        return std::nullopt;
    }
    return narrow(shortened);
}

class SameFile : public ::testing::TestWithParam<AliasCase> {};

TEST_P(SameFile, HasOneIdThroughBothNames) {
    TempFolder folder;
    const std::string mission = folder / kMissionName;
    // The mission must exist before the second name is asked for: both the hard link and the short
    // name are made from a file already there.
    writeFile(wide(mission), "mission");
    std::string why;
    const std::optional<std::string> second = GetParam().secondName(folder, why);
    if (!second) {
        GTEST_SKIP() << why;
    }
    // Goes into the test report, so that a passing run still tells which name was tried.
    RecordProperty("second_name", *second);

    const auto first = idOfPath(mission);
    const auto other = idOfPath(*second);
    ASSERT_FALSE(first.failed()) << "code " << first.error();
    ASSERT_FALSE(other.failed()) << "code " << other.error();
    // Checked apart from the equality, so that a failure tells an id that is unknown from two ids
    // that differ.
    EXPECT_TRUE(first.value().known());
    EXPECT_EQ(first.value(), other.value()) << *second;

    // And through a handle open on the second name.
    const HANDLE handle = CreateFileW(wide(*second).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << "code " << GetLastError();
    EXPECT_EQ(platform::idOf(handle), first.value());
    // Must come before the folder goes: the handle does not share deletion, so while it is open
    // the file could not be removed.
    CloseHandle(handle);
}

INSTANTIATE_TEST_SUITE_P(Names, SameFile,
                         ::testing::Values(AliasCase{"HardLink", hardLink},
                                           AliasCase{"OtherCase", otherCase},
                                           AliasCase{"ShortName", shortName}),
                         ByName());

// The two files have the same bytes, size and volume, so nothing but being separate files can make
// the ids differ.
TEST(FileIds, OfTwoFilesDiffer) {
    TempFolder folder;
    writeFile(wide(folder / "a.dat"), "same bytes");
    writeFile(wide(folder / "b.dat"), "same bytes");
    const auto a = idOfPath(folder / "a.dat");
    const auto b = idOfPath(folder / "b.dat");
    ASSERT_FALSE(a.failed());
    ASSERT_FALSE(b.failed());
    EXPECT_TRUE(a.value().known());
    EXPECT_TRUE(b.value().known());
    EXPECT_NE(a.value(), b.value());
}

TEST(FileIds, OfAPathThatReachesNoFileIsAFailure) {
    TempFolder folder;
    // The folder exists and only the last name is missing, which is why the code is "file not
    // found" and not "path not found".
    const auto id = idOfPath(folder / "missing.dat");
    ASSERT_TRUE(id.failed());
    EXPECT_EQ(id.error(), ERROR_FILE_NOT_FOUND);
}

// A handle the system can tell no id of: an id that is unknown, so that it matches nothing.
struct UnknownCase : NamedRow {
    // A non-empty `why` means skip, and the test then leaves the handle unclosed, so an opener
    // that sets it must have nothing open. Otherwise the test owns the handle and closes it.
    std::function<HANDLE(std::string& why)> open;
};

class UnknownId : public ::testing::TestWithParam<UnknownCase> {};

// Whether the system itself tells an id of the handle, by either call the door may use.
bool systemTellsAnId(HANDLE handle) {
    FILE_ID_INFO idInfo{};
    if (GetFileInformationByHandleEx(handle, FileIdInfo, &idInfo, sizeof idInfo)) {
        // The call can succeed and still give only zeros, which counts as no id; one byte that is
        // not zero is enough.
        for (const unsigned char byte : idInfo.FileId.Identifier) {
            if (byte != 0) {
                return true;
            }
        }
    }
    // The older call gives a 64-bit index in two halves, and either half may be zero in a real id:
    // low 0 with high 1 is still an id.
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileInformationByHandle(handle, &info) &&
           (info.nFileIndexLow != 0 || info.nFileIndexHigh != 0);
}

TEST_P(UnknownId, IsUnknown) {
    std::string why;
    const HANDLE handle = GetParam().open(why);
    // The skip goes by the reason and not by the handle, because INVALID_HANDLE_VALUE with an
    // empty reason is itself a case to test.
    if (!why.empty()) {
        GTEST_SKIP() << why;
    }
    // Both questions are put while the handle is open. It is closed before the skip and the check
    // below, so neither way out leaves it open.
    const bool told = systemTellsAnId(handle);
    const FileId id = platform::idOf(handle);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
    }
    // The row holds only where the system has no id to give. If it does give one, a known id from
    // the door would be right, so the test is skipped and not failed.
    if (told) {
        GTEST_SKIP() << "this system tells an id of this handle: it shows nothing unknown";
    }
    EXPECT_FALSE(id.known()) << "volume " << id.volume << ", index " << id.index;
}

// Leaves the reason empty, so the test goes on and hands the invalid value to idOf.
HANDLE invalidHandle(std::string&) {
    return INVALID_HANDLE_VALUE;
}

HANDLE nullDevice(std::string& why) {
    const HANDLE handle = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = "NUL does not open here (code " + std::to_string(GetLastError()) + ")";
    }
    return handle;
}

// Only the reading end is needed, and it stays a valid handle after the writing end is closed.
// When no pipe can be made, the reason is set along with the invalid handle, so this is not taken
// for the InvalidHandle case.
HANDLE anonymousPipe(std::string& why) {
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader, &writer, nullptr, 0)) {
        why = "no pipe (code " + std::to_string(GetLastError()) + ")";
        return INVALID_HANDLE_VALUE;
    }
    CloseHandle(writer);
    return reader;
}

INSTANTIATE_TEST_SUITE_P(Handles, UnknownId,
                         ::testing::Values(UnknownCase{"InvalidHandle", invalidHandle},
                                           UnknownCase{"NullDevice", nullDevice},
                                           UnknownCase{"Pipe", anonymousPipe}),
                         ByName());

} // namespace
