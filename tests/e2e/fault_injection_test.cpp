// The disk fills up while the program writes: a file-size limit (RLIMIT_FSIZE) makes every
// write past it fail, and a write that crosses it is cut short at it, so a file can end
// exactly at the limit. The program is started with SIGXFSZ at its default action, which
// would end it at the first write past the limit: it must ignore the signal itself and see
// the short write. The program must say "Stream write error", leave the
// mission untouched, and leave each output holding exactly the bytes written before the
// failure: a repaired copy cut short keeps the size field copied from the mission, since the
// fix-up comes last.
//
// The picture is written only after the repaired copy, which is always longer than the
// picture's 1078 bytes of header and palette, so a limit that lets the copy through cuts the
// picture in its rows; a write of the header that falls short is a stream unit test.
//
// The second table fills a disk for real: the mission lies on a small tmpfs that the test
// mounts, so that the outputs beside it run out of space at a chosen page, and every write
// from there on fails with "no space left" (the Windows program, under wine, meets it as
// Windows' disk full). It tests each program's own write path and its handling of a full disk,
// where the first table places the failure at any byte, but only for programs that meet the
// POSIX limit.
//
// A tmpfs counts its space in pages of 4096 bytes: a file of n bytes takes n / 4096 pages,
// rounded up, and a write that does not fit is cut short at the last free page. So each output
// holds exactly its first bytes up to the space that was left for it. Each case runs the
// program under test and the program built for this machine on two such disks of the same
// size, and expects the same console bytes, exit status and partial outputs of both.
#include "gtest/gtest.h"

#include "tests/e2e/e2e_support.h"
#include "tests/support/named_rows.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <sys/mount.h>

using namespace missionfix::testing;
using missionfix::samples::buildMission;
using missionfix::samples::MissionForm;
using missionfix::samples::MissionParts;
using missionfix::samples::turnText;
using missionfix::samples::withTurnLimitsRepaired;

namespace {

constexpr std::size_t kPictureSize = 1337398;

enum class Sample {
    // Editor form, the default sample. Repaired copy (1338644 bytes): file header 0, "NAME"
    // header 20 and body 28, "AUTH" header 60 and body 68, pass-through chunk 2068, text
    // chunk header 2092 and body 2100 ("[rules]\nTurn=100\nWind=3\n"), land chunk header 2124,
    // palette 2132, pixels 2324 to the end, copied in pieces of 61440 bytes.
    editor,
    // Editor form with a 200000-byte text chunk: body from 2100, land chunk header at 202100.
    editorLargeText,
    // Fixed form with one-byte "NAME" and "AUTH" bodies: a repaired copy of 1336614 bytes,
    // shorter than the picture, so that a limit can let the copy through whole and cut the
    // picture. Picture: header and palette to 1078, then 696 rows bottom row first.
    smallFixed,
};

// Where the disk is meant to fill up, in both tables; checked against the sizes, so that a
// wrong row shows as such rather than as a program fault.
enum class Cut { repairedCopy, picture, nothing };

struct DiskFullCase {
    const char* name;
    Sample sample;
    unsigned long long limit;
    Cut cut;
};

void PrintTo(const DiskFullCase& c, std::ostream* os) {
    *os << c.name << " (limit " << c.limit << " bytes)";
}

MissionParts partsOf(Sample sample) {
    MissionParts parts;
    switch (sample) {
    case Sample::editor:
        break;
    case Sample::editorLargeText:
        parts.textBody = turnText(200000);
        break;
    case Sample::smallFixed:
        parts.form = MissionForm::fixed;
        parts.nameBody = "n";
        parts.authBody = "a";
        break;
    }
    return parts;
}

// The repaired copy of a mission built from `parts`, whose name the program derives from
// "hill.dat": an editor-form mission gets the name "hill", a repaired one keeps its own.
std::string repairedCopyOf(const MissionParts& parts) {
    const std::string missionName = parts.form == MissionForm::editor ? "hill" : "";
    return expectedRepairedCopy(parts, missionName, withTurnLimitsRepaired(parts.textBody));
}

// The first `room` bytes of the repaired copy, as a failed run leaves them: the size field is
// still the one copied from the mission, since the fix-up comes last.
std::string partialCopy(const std::string& copy, const std::string& mission, std::size_t room) {
    std::string partial = copy.substr(0, room);
    for (std::size_t i = 4; i < 8 && i < partial.size(); ++i) {
        partial[i] = mission[i];
    }
    return partial;
}

class DiskFull : public MissionRun, public ::testing::WithParamInterface<DiskFullCase> {};

TEST_P(DiskFull, OutputsHoldWhatWasWrittenBeforeTheDiskFilledUp) {
    const DiskFullCase& c = GetParam();
    const MissionParts parts = partsOf(c.sample);
    const std::string mission = buildMission(parts);
    const std::string copy = repairedCopyOf(parts);
    const std::string picture = expectedPicture(parts.land);

    const Cut cut = c.limit < copy.size()      ? Cut::repairedCopy
                    : c.limit < picture.size() ? Cut::picture
                                               : Cut::nothing;
    ASSERT_EQ(cut, c.cut) << "the limit falls elsewhere than the case says: the copy is "
                          << copy.size() << " bytes, the picture " << picture.size();

    writeMission("hill.dat", mission);
    RunOptions options;
    options.fileSizeLimit = c.limit;
    const RunResult result = runOn("hill.dat", options);

    EXPECT_EQ(result.out,
              cut == Cut::nothing ? std::string(kOkOutput) : failureOutput("Stream write error"));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_SAME_BYTES(file("hill.dat"), mission) << "the mission itself must never change";

    if (cut == Cut::repairedCopy) {
        EXPECT_SAME_BYTES(file("hill.dat._at"), partialCopy(copy, mission, c.limit));
        EXPECT_FALSE(exists("hill.dat.bmp")) << "no picture after a failed repair";
    } else {
        EXPECT_SAME_BYTES(file("hill.dat._at"), copy);
        EXPECT_SAME_BYTES(file("hill.dat.bmp"),
                          picture.substr(0, std::min<std::size_t>(c.limit, picture.size())));
    }
}

constexpr unsigned long long kPixels = 2324; // start of the land pixels in the editor copy
constexpr unsigned long long kPiece = 61440;

INSTANTIATE_TEST_SUITE_P(
    Limits, DiskFull,
    ::testing::Values(
        DiskFullCase{"NothingCanBeWritten", Sample::editor, 0, Cut::repairedCopy},
        DiskFullCase{"InsideTheFileHeader", Sample::editor, 10, Cut::repairedCopy},
        DiskFullCase{"AfterTheFileHeader", Sample::editor, 20, Cut::repairedCopy},
        DiskFullCase{"InsideTheNameHeader", Sample::editor, 23, Cut::repairedCopy},
        DiskFullCase{"InsideTheNameBody", Sample::editor, 40, Cut::repairedCopy},
        DiskFullCase{"InsideTheAuthHeader", Sample::editor, 62, Cut::repairedCopy},
        DiskFullCase{"LastAuthByteMissing", Sample::editor, 2067, Cut::repairedCopy},
        DiskFullCase{"InsideThePassThroughChunk", Sample::editor, 2080, Cut::repairedCopy},
        DiskFullCase{"InsideTheTextHeader", Sample::editor, 2095, Cut::repairedCopy},
        // "[rules]\nTurn=9": the turn limit is already repaired in what reaches the disk.
        DiskFullCase{"InsideTheTextBody", Sample::editor, 2114, Cut::repairedCopy},
        DiskFullCase{"InsideALargeTextBody", Sample::editorLargeText, 150000, Cut::repairedCopy},
        DiskFullCase{"InsideTheLandHeader", Sample::editor, 2128, Cut::repairedCopy},
        DiskFullCase{"InsideTheLandPalette", Sample::editor, 2200, Cut::repairedCopy},
        DiskFullCase{"AtTheStartOfTheLandPixels", Sample::editor, kPixels, Cut::repairedCopy},
        DiskFullCase{"InsideALandPixelPiece", Sample::editor, kPixels + 3 * kPiece + 100,
                     Cut::repairedCopy},
        DiskFullCase{"AtALandPixelPieceBoundary", Sample::editor, kPixels + 10 * kPiece,
                     Cut::repairedCopy},
        DiskFullCase{"OneByteShortOfTheRepairedCopy", Sample::editor, 1338643, Cut::repairedCopy},
        DiskFullCase{"PictureCutWhereTheRepairedCopyEnds", Sample::smallFixed, 1336614,
                     Cut::picture},
        DiskFullCase{"PictureCutInsideItsTopRow", Sample::smallFixed, kPictureSize - 500,
                     Cut::picture},
        DiskFullCase{"PictureOneByteShort", Sample::smallFixed, kPictureSize - 1, Cut::picture},
        // Files that end exactly at the limit were written whole: the run succeeds.
        DiskFullCase{"RepairedCopyEndsAtTheLimit", Sample::editor, 1338644, Cut::nothing},
        DiskFullCase{"PictureEndsAtTheLimit", Sample::smallFixed, kPictureSize, Cut::nothing}),
    ByName());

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

// What one run left: its console and its two outputs (empty when missing).
struct FullDiskRun {
    RunResult result;
    std::string mission, copy, picture;
    bool pictureExists = false;
};

struct FullDiskCase : NamedRow {
    Sample sample;
    // The pages left free beside the mission, given the pages the whole repaired copy takes.
    std::size_t (*freePages)(std::size_t copyPages);
    Cut cut;
};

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
    const std::string copy = repairedCopyOf(parts);
    const std::string picture = expectedPicture(parts.land);
    const std::size_t freePages = c.freePages(pagesFor(copy.size()));
    const std::size_t room = freePages * kPage;
    const Cut cut = room < copy.size() ? Cut::repairedCopy
                    : freePages < pagesFor(copy.size()) + pagesFor(picture.size()) ? Cut::picture
                                                                                   : Cut::nothing;
    ASSERT_EQ(cut, c.cut) << "the disk fills up elsewhere than the case says: the copy is "
                          << copy.size() << " bytes, the picture " << picture.size();

    const FullDiskRun tested =
        runOnSmallDisk(RunOptions::Program::underTest, "tested", mission, freePages);
    if (refusal_) {
        GTEST_SKIP() << "a small tmpfs cannot be mounted here (" << *refusal_
                     << "); mounting needs root";
    }
    EXPECT_EQ(tested.result.out,
              cut == Cut::nothing ? std::string(kOkOutput) : failureOutput("Stream write error"));
    EXPECT_EQ(tested.result.err, "");
    EXPECT_EQ(tested.result.exitStatus, 0);
    EXPECT_SAME_BYTES(tested.mission, mission) << "the mission itself must never change";

    if (cut == Cut::repairedCopy) {
        EXPECT_SAME_BYTES(tested.copy, partialCopy(copy, mission, room));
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
                     [](std::size_t) -> std::size_t { return 0; }, Cut::repairedCopy},
        // 81920 bytes: inside the text body, which runs from 2100 to 202100.
        FullDiskCase{"InTheRepairedCopysText", Sample::editorLargeText,
                     [](std::size_t) -> std::size_t { return 20; }, Cut::repairedCopy},
        // 409600 bytes: inside the land pixels, which start at 2324.
        FullDiskCase{"InTheRepairedCopysLand", Sample::editor,
                     [](std::size_t) -> std::size_t { return 100; }, Cut::repairedCopy},
        // The copy fits whole; not one byte of the picture's header and palette.
        FullDiskCase{"InThePicturesHeader", Sample::editor,
                     [](std::size_t copyPages) { return copyPages; }, Cut::picture},
        // 50 pages of the picture: header, palette and the first 105 rows.
        FullDiskCase{"InThePicturesRows", Sample::editor,
                     [](std::size_t copyPages) { return copyPages + 50; }, Cut::picture},
        // Both outputs fit to the last page: the run succeeds.
        FullDiskCase{"BothOutputsFit", Sample::editor,
                     [](std::size_t copyPages) { return copyPages + pagesFor(kPictureSize); },
                     Cut::nothing}),
    ByName());

} // namespace
