// Successful runs: the repaired copy and the land picture beside the mission, byte for byte.
#include "gtest/gtest.h"

#include "tests/e2e/e2e_support.h"
#include "tests/support/named_rows.h"
#include "tests/support/turn_limit_cases.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

using namespace missionfix::testing;
using missionfix::samples::buildMission;
using missionfix::samples::chunk;
using missionfix::samples::chunkHeader;
using missionfix::samples::MissionForm;
using missionfix::samples::MissionParts;

namespace {

class RepairRun : public MissionRun {
  protected:
    // Runs the program on a mission built from parts and checks the console and the input.
    void repairSucceeds(const MissionParts& parts, std::string_view name = "hill.dat") {
        const std::string mission = buildMission(parts);
        writeMission(name, mission);
        const RunResult result = runOn(name);
        EXPECT_EQ(result.out, kOkOutput);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_SAME_BYTES(file(name), mission) << "the mission itself must never change";
    }
};

TEST_F(RepairRun, EditorMissionGetsRepairedCopyAndPicture) {
    const MissionParts parts;
    repairSucceeds(parts);

    const std::string repaired = file("hill.dat._at");
    EXPECT_EQ(repaired, expectedRepairedCopy(parts, "hill", kSampleRepairedText));
    EXPECT_SAME_BYTES(file("hill.dat.bmp"), expectedPicture(parts.land));
}

TEST_F(RepairRun, EditorMissionLayoutAtFixedOffsets) {
    const MissionParts parts;
    repairSucceeds(parts);
    const std::string mission = file("hill.dat");
    const std::string repaired = file("hill.dat._at");

    // "GUID" and its body give way to 2048 bytes; the land chunk loses 16 bytes.
    const std::size_t guidChunk = 8 + parts.guidBody.size();
    EXPECT_EQ(repaired.size(), mission.size() - guidChunk + 2048 - 16);
    EXPECT_EQ(repaired.substr(0, 4), "SKMF");
    EXPECT_EQ(repaired.substr(8, 12), "MISSION v1.0");
    EXPECT_EQ(repaired.substr(20, 8),
              chunk("NAME", "").substr(0, 4) + std::string("\x20\0\0\0", 4));
    EXPECT_EQ(repaired.substr(28, 32), std::string("hill") + std::string(28, '\0'));
    EXPECT_EQ(repaired.substr(60, 8), std::string("AUTH\xD0\x07\0\0", 8));
    EXPECT_EQ(repaired.substr(68, 2000), std::string(2000, '\0'));
    EXPECT_EQ(repaired.substr(2068, 4), "INFO");
    EXPECT_EQ(missionfix::samples::readU32le(repaired, 4), repaired.size() - 8);
    // The land data sits at fixed distances from the end: palette, then the pixels.
    EXPECT_EQ(repaired.substr(repaired.size() - 1336512, 192), parts.land.palette);
    EXPECT_EQ(repaired.substr(repaired.size() - 1336320), parts.land.pixels);
    EXPECT_EQ(repaired.substr(repaired.size() - 1336520, 8), std::string("LAND\xC0\x64\x14\0", 8));
}

TEST_F(RepairRun, PictureShowsLandPaletteAsBlueGreenRedAndRowsBottomUp) {
    MissionParts parts;
    parts.land.palette[0] = '\xFF'; // entry 0: pure red
    parts.land.palette[1] = '\0';
    parts.land.palette[2] = '\0';
    repairSucceeds(parts);
    const std::string picture = file("hill.dat.bmp");

    ASSERT_EQ(picture.size(), 1337398u);
    EXPECT_EQ(picture.substr(54, 4), std::string(4, '\0')) << "entry 0 is black";
    EXPECT_EQ(picture.substr(58, 4), std::string("\0\0\xFF\0", 4)) << "red lands in byte 2";
    EXPECT_EQ(picture.substr(54 + 65 * 4, 764), std::string(764, '\0'));
    // The land's first row is the picture's last stored row, and the other way round.
    EXPECT_EQ(picture.substr(picture.size() - 1920), parts.land.pixels.substr(0, 1920));
    EXPECT_EQ(picture.substr(1078, 1920), parts.land.pixels.substr(695 * 1920));
}

TEST_F(RepairRun, FixedMissionComesOutEqualButForSizeFieldAndTurnLimits) {
    MissionParts parts;
    parts.form = MissionForm::fixed;
    parts.nameBody = std::string("an old name").append(21, '!');
    parts.authBody = std::string(2000, 'a');
    parts.trailing = "bytes past the land chunk";
    repairSucceeds(parts);

    EXPECT_SAME_BYTES(file("hill.dat._at"), expectedRepairedCopy(parts, "", kSampleRepairedText));
    EXPECT_SAME_BYTES(file("hill.dat.bmp"), expectedPicture(parts.land));
}

TEST_F(RepairRun, FirstChunkOtherThanGuidCountsAsFixedForm) {
    // Ids compare case-sensitively: "guid" is not "GUID", so its chunk and the next pass.
    MissionParts parts;
    parts.form = MissionForm::fixed;
    const std::string lead = chunk("guid", "lower-case id") + chunk("XTRA", "second chunk");
    const std::string rest = chunk(parts.passId, parts.passBody) + chunk(parts.textId, "Turn=100") +
                             chunk("LAND", parts.land.palette + parts.land.pixels);
    const std::string input = std::string("SKMF\0\0\0\0MISSION v1.0", 20) + lead + rest;
    writeMission("odd.dat", input);
    const RunResult result = runOn("odd.dat");
    EXPECT_EQ(result.out, kOkOutput);

    std::string expected = input;
    expected.replace(expected.find("Turn=100"), 8, "Turn=99 ");
    missionfix::samples::writeU32le(expected, 4, static_cast<std::uint32_t>(expected.size() - 8));
    EXPECT_SAME_BYTES(file("odd.dat._at"), expected);
}

TEST_F(RepairRun, GuidFirstAndLandLastReplacesGuidAndKeepsLand) {
    MissionParts parts;
    parts.landId = "LAND";
    parts.form = MissionForm::editor;
    // An editor-form file with a land chunk already in fixed form.
    std::string mission = buildMission(parts);
    const std::string editorLand = missionfix::samples::landBody(MissionForm::editor, parts.land);
    const std::string fixedLand = missionfix::samples::landBody(MissionForm::fixed, parts.land);
    mission.replace(mission.size() - editorLand.size() - 8, editorLand.size() + 8,
                    chunk("LAND", fixedLand));
    writeMission("hill.dat", mission);
    const RunResult result = runOn("hill.dat");
    EXPECT_EQ(result.out, kOkOutput);
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      expectedRepairedCopy(parts, "hill", kSampleRepairedText));
    EXPECT_SAME_BYTES(file("hill.dat.bmp"), expectedPicture(parts.land));
}

class TurnLimit : public RepairRun, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurnLimit, TextChunkIsRepairedAsExpected) {
    MissionParts parts;
    parts.textBody = GetParam().text;
    repairSucceeds(parts);
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      expectedRepairedCopy(parts, "hill", GetParam().repaired));
}

INSTANTIATE_TEST_SUITE_P(Cases, TurnLimit, ::testing::ValuesIn(shortTurnCases()),
                         [](const auto& info) { return info.param.name; });

// The scan over the pieces the text body streams through is a unit table
// (text_body_test.cpp); these rows of it show it in the program.
INSTANTIATE_TEST_SUITE_P(PieceBoundaries, TurnLimit,
                         ::testing::ValuesIn(pieceBoundaryTurnSamples()),
                         [](const auto& info) { return info.param.name; });

TEST_F(RepairRun, TextChunkLargerThanTheAddressSpaceStreamsThrough) {
    // The text chunk goes through in pieces like every other body, so a run needs the same
    // memory whatever its length: a 96 MiB text chunk is repaired within a 64 MiB address
    // space.
    if (const std::optional<std::string> why = whyNoAddressSpaceLimit()) {
        GTEST_SKIP() << *why;
    }
    MissionParts parts;
    parts.textBody = std::string(96u << 20, 't');
    parts.textBody.replace(kTextPiece - 3, 8, "Turn=100");
    writeMission("hill.dat", buildMission(parts));
    RunOptions options;
    options.addressSpaceLimit = kSmallAddressSpace;
    const RunResult result = runOn("hill.dat", options);
    EXPECT_EQ(result.out, kOkOutput);
    EXPECT_EQ(result.exitStatus, 0);
    std::string repairedText = parts.textBody;
    repairedText.replace(kTextPiece + 2, 3, "99 ");
    EXPECT_SAME_BYTES(file("hill.dat._at"), expectedRepairedCopy(parts, "hill", repairedText));
    EXPECT_SAME_BYTES(file("hill.dat.bmp"), expectedPicture(parts.land));
}

TEST_F(RepairRun, ZeroLengthChunksHaveHeadersAndNoBody) {
    MissionParts parts;
    parts.passBody.clear();
    parts.textBody.clear();
    repairSucceeds(parts);
    const std::string repaired = file("hill.dat._at");
    EXPECT_EQ(repaired, expectedRepairedCopy(parts, "hill"));
    EXPECT_EQ(repaired.substr(2068, 16), std::string("INFO\0\0\0\0TEXT\0\0\0\0", 16));
}

TEST_F(RepairRun, ZeroLengthGuidIsReplacedToo) {
    MissionParts parts;
    parts.guidBody.clear();
    repairSucceeds(parts);
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      expectedRepairedCopy(parts, "hill", kSampleRepairedText));
}

TEST_F(RepairRun, BytesAfterTheLandChunkAreLeftOut) {
    MissionParts parts;
    parts.trailing = std::string(100000, 'z');
    repairSucceeds(parts);
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      expectedRepairedCopy(parts, "hill", kSampleRepairedText));
    EXPECT_SAME_BYTES(file("hill.dat.bmp"), expectedPicture(parts.land));
}

// Missions past 2 GiB, where positions and sizes no longer fit in 32 bits (off_t and size_t
// of a 32-bit build). The large parts are holes in a sparse file: they read as zeros and cost
// no disk, and the program moves over them without reading them.
struct LargeMissionCase {
    const char* name;
    std::int32_t guidLength;    // the editor's GUID body, skipped by moving the position
    std::uint64_t trailingSize; // bytes after the land chunk, left out of the copy
};

class LargeMission : public RepairRun, public ::testing::WithParamInterface<LargeMissionCase> {};

TEST_P(LargeMission, IsRepairedLikeASmallOne) {
    constexpr std::size_t kGuidChunkStart = 20; // after the file header
    constexpr std::size_t kGuidBodyStart = kGuidChunkStart + 8;
    MissionParts parts;
    parts.guidBody.clear();
    const std::string small = buildMission(parts);
    const std::filesystem::path mission = hostPath(dir, "hill.dat");
    writeFile(mission,
              small.substr(0, kGuidChunkStart) + chunkHeader("GUID", GetParam().guidLength));
    std::filesystem::resize_file(mission, kGuidBodyStart +
                                              static_cast<std::uint64_t>(GetParam().guidLength));
    std::ofstream(mission, std::ios::binary | std::ios::app) << small.substr(kGuidBodyStart);
    const std::uintmax_t missionSize =
        std::filesystem::file_size(mission) + GetParam().trailingSize;
    std::filesystem::resize_file(mission, missionSize);

    const RunResult result = runOn("hill.dat");
    EXPECT_EQ(result.out, kOkOutput);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(std::filesystem::file_size(mission), missionSize);
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      expectedRepairedCopy(parts, "hill", kSampleRepairedText));
    EXPECT_SAME_BYTES(file("hill.dat.bmp"), expectedPicture(parts.land));
}

INSTANTIATE_TEST_SUITE_P(Sparse, LargeMission,
                         ::testing::Values(LargeMissionCase{"GuidBodyOf2GiB", INT32_MAX, 0},
                                           LargeMissionCase{"TrailingBytesPast4GiB", 0,
                                                            (4ull << 30) + 1}),
                         ByName());

TEST_F(RepairRun, ExistingOutputsAreOverwritten) {
    const MissionParts parts;
    writeMission("hill.dat._at", std::string(3000000, 'o'));
    writeMission("hill.dat.bmp", std::string(3000000, 'p'));
    repairSucceeds(parts);
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      expectedRepairedCopy(parts, "hill", kSampleRepairedText));
    EXPECT_SAME_BYTES(file("hill.dat.bmp"), expectedPicture(parts.land));
}

TEST_F(RepairRun, FullPathArgumentWritesBesideTheMission) {
    const MissionParts parts;
    const std::string mission = buildMission(parts);
    writeMission("hill.dat", mission);
    // As a desktop hands it over: the full path in the program's own form.
    const std::string full = shownPath(dir, "hill.dat");
    const RunResult result = runProgram({full});
    EXPECT_EQ(result.out, kOkOutput);
    EXPECT_SAME_BYTES(
        file("hill.dat._at"),
        expectedRepairedCopy(parts, full.substr(0, full.size() - 4), kSampleRepairedText));
    EXPECT_TRUE(exists("hill.dat.bmp"));
}

TEST_F(RepairRun, WritesTheSameBytesAsTheProgramBuiltForThisMachine) {
    // Each program in a folder of its own, on the same mission given by the same name, when
    // the program under test is another build: the Windows one under wine, or the i686 one
    // under qemu compared with the build machine's own.
    if (testingNativeProgram()) {
        GTEST_SKIP() << "the program under test is the one built for this machine: it would be "
                        "compared with itself";
    }
    MissionParts parts;
    parts.textBody = missionfix::samples::turnText(5000);
    parts.trailing = "left out";
    repairSucceeds(parts);

    TempDir nativeDir;
    writeFile(nativeDir / "hill.dat", buildMission(parts));
    RunOptions native;
    native.program = RunOptions::Program::native;
    native.workingDirectory = nativeDir.path();
    ASSERT_EQ(runProgram({"hill.dat"}, native).out, kOkOutput);
    EXPECT_SAME_BYTES(file("hill.dat._at"), readFile(nativeDir / "hill.dat._at"));
    EXPECT_SAME_BYTES(file("hill.dat.bmp"), readFile(nativeDir / "hill.dat.bmp"));
}

struct NameCase : NamedRow {
    std::string argument;    // the path given to the program
    std::string missionName; // what the "NAME" chunk holds (before cutting at 32)
    std::string repairedPath;
};

class MissionName : public RepairRun, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MissionName, NameChunkAndRepairedPathFollowTheInputPath) {
    const NameCase& c = GetParam();
    std::filesystem::create_directories(hostPath(dir, c.argument).parent_path());
    const MissionParts parts;
    repairSucceeds(parts, c.argument);
    EXPECT_SAME_BYTES(file(c.repairedPath),
                      expectedRepairedCopy(parts, c.missionName, kSampleRepairedText));
    EXPECT_TRUE(exists(c.argument + ".bmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissionName,
    ::testing::Values(
        NameCase{"Extension", "hill.dat", "hill", "hill.dat._at"},
        NameCase{"NoExtension", "hill", "hill", "hill._ll"},
        NameCase{"OnlyTheLastExtension", "hill.v2.map", "hill.v2", "hill.v2.map._ap"},
        NameCase{"OnlyAnExtension", ".dat", "", ".dat._at"},
        NameCase{"OneCharacter", "x", "x", "x._x"},
        NameCase{"FolderStays", "maps/hill.dat", "maps/hill", "maps/hill.dat._at"},
        NameCase{"FullStopInFolderOnly", "a.b/hill", "a.b/hill", "a.b/hill._ll"},
        NameCase{"BlanksInFolder", "my maps/hill.dat", "my maps/hill", "my maps/hill.dat._at"},
        NameCase{"BackslashIsASeparator", "a.b\\hill", "a.b\\hill", "a.b\\hill._ll"},
        NameCase{"ColonIsASeparator", "a.b:hill", "a.b:hill", "a.b:hill._ll"},
        NameCase{"CutAtThirtyTwo", "a_mission_name_longer_than_thirty_two.dat",
                 "a_mission_name_longer_than_thirt",
                 "a_mission_name_longer_than_thirty_two.dat._at"},
        NameCase{"ExactlyThirtyTwo", "abcdefghijklmnopqrstuvwxyz012345.m",
                 "abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwxyz012345.m._.m"}),
    ByName());

TEST_F(RepairRun, WrongSizeFieldIsAcceptedAndRewritten) {
    MissionParts parts;
    parts.sizeField = 0xFFFFFFFF;
    repairSucceeds(parts);
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      expectedRepairedCopy(parts, "hill", kSampleRepairedText));
}

} // namespace
