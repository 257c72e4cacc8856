// What the door takes as a mission or an output: only a file on a disk. Devices (NUL, COM1, and
// NUL again as nul.dat) and named pipes are refused with the system's code for a seek on a
// device; a path past the old limit of 260 characters opens through its long "\\?\" form.
#include "gtest/gtest.h"

#include "platform/system.h"
#include "tests/door/door_support.h"
#include "tests/support/named_rows.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using missionfix::doortest::makeFolder;
using missionfix::doortest::TempFolder;
using missionfix::doortest::wide;
using missionfix::doortest::writeFile;
using missionfix::platform::Handle;
using namespace missionfix;

// A thing that is not a file on a disk: its path once it is there, or nothing, with the reason.
// `keep` holds what must stay open while the path is opened (a pipe's server ends).
using Keep = std::vector<std::shared_ptr<void>>;
using Device = std::function<std::string(const TempFolder&, Keep& keep)>;
using missionfix::testing::ByName;
using missionfix::testing::NamedRow;

struct DeviceCase : NamedRow {
    Device make;
};

Device named(std::string path) {
    return [path](const TempFolder&, Keep&) { return path; };
}

// Two server ends, one for each client: the test's look at it and the door's open.
std::string namedPipe(const TempFolder&, Keep& keep) {
    const std::string name =
        "\\\\.\\pipe\\missionfix-door-" + std::to_string(GetCurrentProcessId());
    for (int i = 0; i < 2; ++i) {
        const HANDLE server = CreateNamedPipeW(wide(name).c_str(), PIPE_ACCESS_DUPLEX,
                                               PIPE_TYPE_BYTE, 2, 4096, 4096, 0, nullptr);
        if (server == INVALID_HANDLE_VALUE) {
            return {};
        }
        keep.emplace_back(server, CloseHandle);
    }
    return name;
}

std::string nulWithAnExtension(const TempFolder& folder, Keep&) {
    return folder / "nul.dat";
}

// What the system itself makes of the path: the door's refusal shows only where the path opens
// at all and is not a file on a disk. Empty when it shows, else the reason it does not.
std::string whyItShowsNothing(const std::string& path) {
    const HANDLE probe =
        CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return path + " does not open on this system (code " + std::to_string(GetLastError()) +
               "): there is no device to refuse";
    }
    const DWORD type = GetFileType(probe);
    CloseHandle(probe);
    if (type == FILE_TYPE_DISK) {
        return path + " is a file on a disk on this system, not a device";
    }
    return {};
}

class NotAFileOnADisk : public ::testing::TestWithParam<DeviceCase> {
  protected:
    // The device's path; skips the test when it shows nothing here.
    std::string device() {
        path_ = GetParam().make(folder_, keep_);
        EXPECT_FALSE(path_.empty()) << "cannot make it: code " << GetLastError();
        return path_;
    }

    TempFolder folder_;
    Keep keep_;
    std::string path_;
};

TEST_P(NotAFileOnADisk, IsRefusedAsTheMission) {
    const std::string path = device();
    if (const std::string why = whyItShowsNothing(path); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto opened = platform::openForReading(path);
    if (!opened.failed()) {
        static_cast<void>(platform::close(opened.value()));
    }
    ASSERT_TRUE(opened.failed()) << path << " opened";
    EXPECT_EQ(opened.error(), ERROR_SEEK_ON_DEVICE) << path;
}

TEST_P(NotAFileOnADisk, IsRefusedAsAnOutput) {
    const std::string path = device();
    if (const std::string why = whyItShowsNothing(path); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const auto created = platform::createForReadWrite(path, {});
    if (!created.failed()) {
        static_cast<void>(platform::close(created.value()));
    }
    ASSERT_TRUE(created.failed()) << path << " opened";
    EXPECT_EQ(created.error(), ERROR_SEEK_ON_DEVICE) << path;
}

INSTANTIATE_TEST_SUITE_P(Table, NotAFileOnADisk,
                         ::testing::Values(DeviceCase{"Nul", named("NUL")},
                                           DeviceCase{"Com1", named("COM1")},
                                           DeviceCase{"NulWithAnExtension", nulWithAnExtension},
                                           DeviceCase{"NamedPipe", namedPipe}),
                         ByName());

TEST(FileOnADisk, Opens) {
    TempFolder folder;
    writeFile(folder.path() + L"\\hill.dat", "land");
    const auto opened = platform::openForReading(folder / "hill.dat");
    ASSERT_FALSE(opened.failed()) << "code " << opened.error();
    EXPECT_FALSE(platform::close(opened.value()).failed());
}

// A mission three folders down whose full path is 300 characters or more.
struct LongPath {
    std::wstring folder;
    std::string mission;  // absolute, UTF-8, in its ordinary form
    std::string relative; // the same from the temporary folder
};

LongPath makeLongPath(const TempFolder& base) {
    const std::wstring a(100, L'a');
    const std::wstring b(100, L'b');
    LongPath path;
    path.folder = base.path() + L"\\" + a + L"\\" + b;
    makeFolder(base.path() + L"\\" + a);
    makeFolder(path.folder);
    const std::wstring name = std::wstring(100, L'm') + L".dat";
    writeFile(path.folder + L"\\" + name, "land of a long path");
    path.mission = doortest::narrow(path.folder + L"\\" + name);
    path.relative = doortest::narrow(a + L"\\" + b + L"\\" + name);
    return path;
}

std::string readAll(Handle handle) {
    std::array<char, 64> buffer{};
    const auto n = platform::readSome(handle, buffer.data(), buffer.size());
    EXPECT_FALSE(n.failed()) << "code " << n.error();
    return std::string(buffer.data(), n.failed() ? 0 : n.value());
}

// The current folder for the length of a test.
class InFolder {
  public:
    explicit InFolder(const std::wstring& folder) {
        wchar_t old[MAX_PATH + 1] = {};
        const DWORD n = GetCurrentDirectoryW(MAX_PATH + 1, old);
        old_.assign(old, n);
        EXPECT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    }
    ~InFolder() { SetCurrentDirectoryW(old_.c_str()); }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::wstring old_;
};

struct LongPathCase : NamedRow {
    std::function<std::string(const LongPath&)> given;
};

class PastTheOldLimit : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(PastTheOldLimit, OpensForReadingAndWriting) {
    TempFolder base;
    const LongPath path = makeLongPath(base);
    ASSERT_GE(path.mission.size(), 300u);
    InFolder current(base.path());
    const std::string given = GetParam().given(path);

    const auto opened = platform::openForReading(given);
    ASSERT_FALSE(opened.failed()) << "code " << opened.error() << ": " << given;
    EXPECT_EQ(readAll(opened.value()), "land of a long path");
    const missionfix::platform::FileId id = platform::idOf(opened.value());
    EXPECT_FALSE(platform::close(opened.value()).failed());

    const auto byPath = platform::idOfPath(given);
    ASSERT_FALSE(byPath.failed()) << "code " << byPath.error();
    EXPECT_TRUE(byPath.value().known());
    EXPECT_EQ(byPath.value(), id);

    const std::string copy = given + "._at";
    const auto created = platform::createForReadWrite(copy, {});
    ASSERT_FALSE(created.failed()) << "code " << created.error() << ": " << copy;
    EXPECT_FALSE(platform::writeSome(created.value(), "copy", 4).failed());
    EXPECT_FALSE(platform::close(created.value()).failed());
    const auto reopened = platform::openForReading(copy);
    ASSERT_FALSE(reopened.failed()) << "code " << reopened.error();
    EXPECT_EQ(readAll(reopened.value()), "copy");
    EXPECT_FALSE(platform::close(reopened.value()).failed());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PastTheOldLimit,
    ::testing::Values(LongPathCase{"Absolute", [](const LongPath& p) { return p.mission; }},
                      LongPathCase{"Relative", [](const LongPath& p) { return p.relative; }},
                      // The "\\?\" form takes no forward slashes: the door hands over the full
                      // path, in backslashes.
                      LongPathCase{"ForwardSlashes",
                                   [](const LongPath& p) {
                                       std::string slashed = p.relative;
                                       for (char& c : slashed) {
                                           c = c == '\\' ? '/' : c;
                                       }
                                       return slashed;
                                   }},
                      LongPathCase{"AlreadyInTheLongForm",
                                   [](const LongPath& p) { return "\\\\?\\" + p.mission; }}),
    ByName());

// Whether the long form is what opens such a path: on a system that refuses the ordinary form
// past the old limit, it is.
TEST(LongForm, OpensWhatTheSystemRefusesInTheOrdinaryForm) {
    TempFolder base;
    const LongPath path = makeLongPath(base);
    const HANDLE handle = CreateFileW(wide(path.mission).c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        GTEST_SKIP() << "this system opens a path of " << path.mission.size()
                     << " characters in its ordinary form too: it cannot show that the door "
                        "needs the long form";
    }
    const auto opened = platform::openForReading(path.mission);
    ASSERT_FALSE(opened.failed()) << "code " << opened.error();
    EXPECT_FALSE(platform::close(opened.value()).failed());
}

} // namespace
