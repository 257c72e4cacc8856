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
#include "gtest/gtest.h"

#include "tests/e2e/e2e_support.h"

#include <algorithm>
#include <ostream>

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

// Where the limit is meant to fall; checked against the sizes, so a wrong row in the table
// shows as such rather than as a program fault.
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

class DiskFull : public MissionRun, public ::testing::WithParamInterface<DiskFullCase> {};

TEST_P(DiskFull, OutputsHoldWhatWasWrittenBeforeTheDiskFilledUp) {
    const DiskFullCase& c = GetParam();
    const MissionParts parts = partsOf(c.sample);
    const std::string mission = buildMission(parts);
    const std::string missionName = parts.form == MissionForm::editor ? "hill" : "";
    const std::string copy =
        expectedRepairedCopy(parts, missionName, withTurnLimitsRepaired(parts.textBody));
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
        std::string partial = copy;
        partial.replace(4, 4, mission, 4, 4); // the size field, as copied from the mission
        partial.resize(c.limit);
        EXPECT_SAME_BYTES(file("hill.dat._at"), partial);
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
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
