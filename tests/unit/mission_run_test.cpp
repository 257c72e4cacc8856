// One mission's run on streams in memory, as the browser page runs it: the repair pass, the
// land picture read back from the repaired copy, and the result line, without a process or a
// file. The missions are the lopsided samples (every land row different, every palette entry
// with distinct red, green and blue), so that a swap of rows or channels cannot pass.
#include "gtest/gtest.h"

#include "mission/repair.h"
#include "picture/land_picture.h"
#include "run/mission_run.h"
#include "stream/errors.h"
#include "tests/support/code_pages.h"
#include "tests/support/expected_outputs.h"
#include "tests/support/memory_stream.h"
#include "tests/support/named_rows.h"

#include <new>
#include <string>

using namespace missionfix;
using namespace missionfix::testing;
using missionfix::samples::buildMission;
using missionfix::samples::chunk;
using missionfix::samples::MissionForm;
using missionfix::samples::MissionParts;

namespace {

constexpr std::size_t kPictureSize = 1337398;

constexpr std::size_t kAll = MemoryStream::kNoLimit;

// The streams of one run: the mission, and the two outputs, empty, each with room for
// `capacity` bytes.
struct Streams {
    explicit Streams(std::string mission, std::size_t mostPerCall = kAll,
                     std::size_t repairedCapacity = kAll, std::size_t pictureCapacity = kAll)
        : mission(std::move(mission), kAll, mostPerCall),
          repaired({}, repairedCapacity, mostPerCall), picture({}, pictureCapacity, mostPerCall) {}

    MissionResult run(std::string_view name = "hill") {
        return runMission(mission, name, repaired, picture, codePage1252());
    }

    MemoryStream mission;
    MemoryStream repaired;
    MemoryStream picture;
};

struct SuccessCase : NamedRow {
    MissionParts (*parts)();
    std::string repairedText; // the text chunk's body after the repair
};

MissionParts editorMission() {
    return {};
}

MissionParts fixedMission() {
    MissionParts parts;
    parts.form = MissionForm::fixed;
    parts.nameBody = std::string("an old name") + std::string(21, '\0');
    parts.authBody = std::string(2000, '\x5A');
    return parts;
}

MissionParts trailingBytes() {
    MissionParts parts;
    parts.trailing = "bytes after the land chunk";
    return parts;
}

MissionParts emptyChunks() {
    MissionParts parts;
    parts.guidBody.clear();
    parts.passBody.clear();
    parts.textBody.clear();
    return parts;
}

MissionParts manyTurnLimits() {
    MissionParts parts;
    parts.textBody = std::string("Turn=100Turn=1000 xTurn=100\0Turn=100", 37);
    return parts;
}

// Streams that move a piece of every size: all at once, and a few bytes a call, as pipes do.
constexpr std::size_t kMoves[] = {kAll, 4093};

class RunsOnStreams : public ::testing::TestWithParam<SuccessCase> {};

TEST_P(RunsOnStreams, WritesTheRepairedCopyAndThePictureOfTheLand) {
    const MissionParts parts = GetParam().parts();
    for (const std::size_t mostPerCall : kMoves) {
        SCOPED_TRACE(mostPerCall == kAll ? "whole transfers" : "short transfers");
        const std::string mission = buildMission(parts);
        Streams streams(mission, mostPerCall);
        const MissionResult result = streams.run();
        EXPECT_TRUE(result.repaired);
        EXPECT_EQ(result.line, "OK!");
        EXPECT_EQ(result.kind, "") << "no kind of failure on OK!";
        EXPECT_SAME_BYTES(streams.repaired.bytes(),
                          expectedRepairedCopy(parts, "hill", GetParam().repairedText));
        EXPECT_SAME_BYTES(streams.picture.bytes(), expectedPicture(parts.land));
        EXPECT_SAME_BYTES(streams.mission.bytes(), mission) << "the mission is only read";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, RunsOnStreams,
    ::testing::Values(SuccessCase{"EditorForm", editorMission, std::string(kSampleRepairedText)},
                      SuccessCase{"FixedForm", fixedMission, std::string(kSampleRepairedText)},
                      SuccessCase{"TrailingBytesLeftOut", trailingBytes,
                                  std::string(kSampleRepairedText)},
                      SuccessCase{"EmptyChunks", emptyChunks, ""},
                      SuccessCase{"EveryTurnLimitBeforeTheZeroByte", manyTurnLimits,
                                  std::string("Turn=99 Turn=99 0 xTurn=99 \0Turn=100", 37)}),
    ByName());

TEST(RunOnStreams, NameChunkHoldsTheMissionNameInTheCodePage) {
    Streams streams(buildMission({}));
    const MissionResult result = runMission(streams.mission, "КартаŁ", streams.repaired,
                                            streams.picture, testCodePage(1251));
    ASSERT_EQ(result.line, "OK!");
    EXPECT_EQ(streams.repaired.bytes().substr(28, 32),
              std::string("\xCA\xE0\xF0\xF2\xE0?") + std::string(26, '\0'));
}

TEST(RunOnStreams, OnlyTheSizeFieldIsWrittenTwice) {
    Streams streams(buildMission({}));
    ASSERT_EQ(streams.run().line, "OK!");
    // The repaired copy is written from its start once, then its size field at offset 4: the
    // page's output streams rely on that, and on the picture being written straight through.
    std::size_t written = 0;
    for (const std::size_t count : streams.repaired.writes) {
        written += count;
    }
    EXPECT_EQ(written, streams.repaired.bytes().size() + 4);
    EXPECT_EQ(streams.repaired.writes.back(), 4u);
}

struct FailureCase : NamedRow {
    std::string (*mission)();
    std::size_t repairedCapacity;
    std::size_t pictureCapacity;
    std::size_t failReadsFrom;
    const char* line;
    const char* kind;      // the error's kind, which the page explains a failure by
    bool repairedComplete; // whether the repaired copy was finished before the failure
};

// The sample mission and its repaired copy, drawn once for every case that starts from them.
const std::string& sampleMission() {
    static const std::string mission = buildMission({});
    return mission;
}

const std::string& sampleRepairedCopy() {
    static const std::string copy = expectedRepairedCopy({}, "hill", kSampleRepairedText);
    return copy;
}

std::string sample() {
    return sampleMission();
}

std::string cutInTheTextBody() {
    const std::string& whole = sampleMission();
    const std::size_t text = whole.find("[rules]");
    return whole.substr(0, text + 3);
}

std::string lastPixelMissing() {
    const std::string& whole = sampleMission();
    return whole.substr(0, whole.size() - 1);
}

std::string fixedWithTooLittleLand() {
    MissionParts parts = fixedMission();
    parts.land.pixels.resize(1000);
    return buildMission(parts);
}

class FailsOnStreams : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailsOnStreams, SaysWhyAndWritesNoPictureAfterARepairThatFailed) {
    const FailureCase& c = GetParam();
    Streams streams(c.mission(), kAll, c.repairedCapacity, c.pictureCapacity);
    streams.mission.failReadsFrom = c.failReadsFrom;
    const MissionResult result = streams.run();
    EXPECT_FALSE(result.repaired);
    EXPECT_EQ(result.line, c.line);
    EXPECT_EQ(result.kind, c.kind);
    if (c.repairedComplete) {
        EXPECT_SAME_BYTES(streams.repaired.bytes(), sampleRepairedCopy());
    } else {
        EXPECT_EQ(streams.picture.bytes(), "") << "no picture of a copy that was not finished";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailsOnStreams,
    ::testing::Values(
        FailureCase{"EmptyMission", [] { return std::string(); }, kAll, kAll, kAll,
                    "FAIL:Stream read error", "EReadError", false},
        FailureCase{"CutInTheTextBody", cutInTheTextBody, kAll, kAll, kAll,
                    "FAIL:Stream read error", "EReadError", false},
        FailureCase{"LastPixelMissing", lastPixelMissing, kAll, kAll, kAll,
                    "FAIL:Stream read error", "EReadError", false},
        FailureCase{"FixedWithTooLittleLand", fixedWithTooLittleLand, kAll, kAll, kAll,
                    "FAIL:Stream read error", "EReadError", false},
        // A file that can no longer be read (removed or changed after the page was given it).
        FailureCase{"MissionUnreadableFromTheLand", sample, kAll, kAll, 4000,
                    "FAIL:Stream read error", "EReadError", false},
        FailureCase{"RepairedCopyRunsOutOfRoom", sample, 3000, kAll, kAll,
                    "FAIL:Stream write error", "EWriteError", false},
        FailureCase{"PictureRunsOutOfRoom", sample, kAll, 100000, kAll, "FAIL:Stream write error",
                    "EWriteError", true}),
    ByName());

// A stream whose reads run out of memory, as a page's read may when the browser has none left.
class OutOfMemoryStream : public MemoryStream {
  public:
    using MemoryStream::MemoryStream;
    std::size_t read(void*, std::size_t) override { throw std::bad_alloc(); }
};

TEST(FailsOnStreams, MemoryRunningOutIsOutOfMemory) {
    OutOfMemoryStream mission(buildMission({}));
    MemoryStream repaired;
    MemoryStream picture;
    const MissionResult result = runMission(mission, "hill", repaired, picture, codePage1252());
    EXPECT_FALSE(result.repaired);
    EXPECT_EQ(result.line, "FAIL:Out of memory");
    EXPECT_EQ(result.kind, "EOutOfMemory");
}

TEST(FailsOnStreams, PictureOfACopyTooShortForTheLandIsAReadErrorBeforeAnyByte) {
    MemoryStream repaired(std::string(1336511, '\x01'));
    MemoryStream picture;
    EXPECT_THROW(exportLandPicture(repaired, picture), EReadError);
    EXPECT_EQ(picture.bytes(), "");
}

TEST(PictureOnStreams, IsReadFromTheEndOfTheRepairedCopyWhateverComesBefore) {
    const MissionParts parts;
    MemoryStream mission(buildMission(parts));
    MemoryStream repaired;
    repairMission(mission, repaired, "hill", codePage1252());
    // Whatever stands before the land chunk, the picture is the same.
    MemoryStream longer("a longer head" + repaired.bytes());
    MemoryStream picture;
    exportLandPicture(longer, picture);
    ASSERT_EQ(picture.bytes().size(), kPictureSize);
    EXPECT_SAME_BYTES(picture.bytes(), expectedPicture(parts.land));
}

} // namespace
