// A disk that fills up for real: the mission lies on a small tmpfs that the test mounts, so that
// the outputs beside it run out of space at a chosen page, and every write from there on fails
// with "no space left" (the Windows program, under wine, meets it as Windows' disk full). This is
// the test of each program's own write path and its handling of a full disk; the table of
// file-size limits (fault_injection_test.cpp) places the failure at any byte, but only for
// programs that meet the POSIX limit.
//
// A tmpfs counts its space in pages of 4096 bytes: a file of n bytes takes n / 4096 pages,
// rounded up, and a write that does not fit is cut short at the last free page. So each output
// holds exactly its first bytes up to the space that was left for it. Each case runs the
// program under test and the program built for this machine on two such disks of the same
// size, and expects the same console bytes, exit status and partial outputs of both.
#include "gtest/gtest.h"

#include "tests/e2e/e2e_support.h"

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace missionfix::testing;
using missionfix::samples::buildMission;
using missionfix::samples::MissionParts;
using missionfix::samples::turnText;
using missionfix::samples::withTurnLimitsRepaired;

namespace {

constexpr std::size_t kPage = 4096;

std::size_t pagesFor(std::size_t bytes) {
    return (bytes + kPage - 1) / kPage;
}

// A tmpfs of a given number of pages, mounted over a folder for as long as the object lives.
class SmallDisk {
  public:
    SmallDisk(std::filesystem::path folder, std::size_t pages) : folder_(std::move(folder)) {
        std::filesystem::create_directories(folder_);
        const std::string options = "size=" + std::to_string(pages * kPage) + ",mode=0755";
        if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
            refusal_ = std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (!refusal_) {
            umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Why the disk could not be mounted, or nothing when it is there.
    const std::optional<std::string>& refusal() const { return refusal_; }

  private:
    std::filesystem::path folder_;
    std::optional<std::string> refusal_;
};

enum class Sample {
    editor,          // the default sample: a repaired copy of 1338644 bytes
    editorLargeText, // a 200000-byte text chunk: its body lies from 2100 to 202100 in the copy
};

MissionParts partsOf(Sample sample) {
    MissionParts parts;
    if (sample == Sample::editorLargeText) {
        parts.textBody = turnText(200000);
    }
    return parts;
}

// What one run left: its console and its two outputs (empty when missing).
struct FullDiskRun {
    RunResult result;
    std::string mission, copy, picture;
    bool pictureExists = false;
};

// Where the disk is meant to fill up; checked against the sizes, so that a wrong row shows
// as such rather than as a program fault.
enum class Stop { repairedCopy, picture, nothing };

struct FullDiskCase {
    const char* name;
    Sample sample;
    // The pages left free beside the mission, given the pages the whole repaired copy takes.
    std::size_t (*freePages)(std::size_t copyPages);
    Stop stop;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) {
    *os << c.name;
}

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {
  protected:
    // Runs `program` on the mission, alone on a disk with `freePages` pages beside it.
    FullDiskRun runOnSmallDisk(RunOptions::Program program, const std::string& folder,
                               const std::string& mission, std::size_t freePages) {
        const std::filesystem::path disk = dir / folder;
        SmallDisk small(disk, pagesFor(mission.size()) + freePages);
        if (small.refusal()) {
            refusal_ = small.refusal();
            return {};
        }
        writeFile(disk / "hill.dat", mission);
        RunOptions options;
        options.program = program;
        options.workingDirectory = disk;
        FullDiskRun run;
        run.result = runProgram({"hill.dat"}, options);
        run.mission = readFile(disk / "hill.dat");
        run.copy = readFile(disk / "hill.dat._at");
        run.pictureExists = std::filesystem::exists(disk / "hill.dat.bmp");
        if (run.pictureExists) {
            run.picture = readFile(disk / "hill.dat.bmp");
        }
        return run;
    }

    TempDir dir;
    std::optional<std::string> refusal_;
};

TEST_P(FullDisk, OutputsHoldWhatFitAndTheRunSaysWriteError) {
    const FullDiskCase& c = GetParam();
    const MissionParts parts = partsOf(c.sample);
    const std::string mission = buildMission(parts);
    const std::string copy =
        expectedRepairedCopy(parts, "hill", withTurnLimitsRepaired(parts.textBody));
    const std::string picture = expectedPicture(parts.land);
    const std::size_t freePages = c.freePages(pagesFor(copy.size()));
    const std::size_t room = freePages * kPage;
    const Stop stop = room < copy.size() ? Stop::repairedCopy
                      : freePages < pagesFor(copy.size()) + pagesFor(picture.size())
                          ? Stop::picture
                          : Stop::nothing;
    ASSERT_EQ(stop, c.stop) << "the disk fills up elsewhere than the case says: the copy is "
                            << copy.size() << " bytes, the picture " << picture.size();

    const FullDiskRun tested =
        runOnSmallDisk(RunOptions::Program::underTest, "tested", mission, freePages);
    if (refusal_) {
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << *refusal_
                     << "); mounting needs root";
    }
    EXPECT_EQ(tested.result.out,
              stop == Stop::nothing ? std::string(kOkOutput) : failureOutput("Stream write error"));
    EXPECT_EQ(tested.result.err, "");
    EXPECT_EQ(tested.result.exitStatus, 0);
    EXPECT_SAME_BYTES(tested.mission, mission) << "the mission itself must never change";

    if (stop == Stop::repairedCopy) {
        std::string partial = copy.substr(0, room);
        for (std::size_t i = 4; i < 8 && i < partial.size(); ++i) {
            partial[i] = mission[i]; // the size field, as copied from the mission
        }
        EXPECT_SAME_BYTES(tested.copy, partial);
        EXPECT_FALSE(tested.pictureExists) << "no picture after a failed repair";
    } else {
        EXPECT_SAME_BYTES(tested.copy, copy);
        const std::size_t pictureRoom = (freePages - pagesFor(copy.size())) * kPage;
        EXPECT_SAME_BYTES(tested.picture, picture.substr(0, pictureRoom));
    }

    // The program built for this machine under the same conditions: the same bytes everywhere.
    const FullDiskRun native =
        runOnSmallDisk(RunOptions::Program::native, "native", mission, freePages);
    EXPECT_EQ(tested.result.out, native.result.out);
    EXPECT_EQ(tested.result.exitStatus, native.result.exitStatus);
    EXPECT_SAME_BYTES(tested.copy, native.copy);
    EXPECT_EQ(tested.pictureExists, native.pictureExists);
    EXPECT_SAME_BYTES(tested.picture, native.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, FullDisk,
    ::testing::Values(
        // Not even the file header of the copy fits.
        FullDiskCase{"InTheRepairedCopysHeader", Sample::editor,
                     [](std::size_t) -> std::size_t { return 0; }, Stop::repairedCopy},
        // 81920 bytes: inside the text body, which runs from 2100 to 202100.
        FullDiskCase{"InTheRepairedCopysText", Sample::editorLargeText,
                     [](std::size_t) -> std::size_t { return 20; }, Stop::repairedCopy},
        // 409600 bytes: inside the land pixels, which start at 2324.
        FullDiskCase{"InTheRepairedCopysLand", Sample::editor,
                     [](std::size_t) -> std::size_t { return 100; }, Stop::repairedCopy},
        // The copy fits whole; not one byte of the picture's header and palette.
        FullDiskCase{"InThePicturesHeader", Sample::editor,
                     [](std::size_t copyPages) { return copyPages; }, Stop::picture},
        // 50 pages of the picture: header, palette and the first 105 rows.
        FullDiskCase{"InThePicturesRows", Sample::editor,
                     [](std::size_t copyPages) { return copyPages + 50; }, Stop::picture},
        // Both outputs fit to the last page: the run succeeds.
        FullDiskCase{"BothOutputsFit", Sample::editor,
                     [](std::size_t copyPages) { return copyPages + pagesFor(1337398); },
                     Stop::nothing}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
