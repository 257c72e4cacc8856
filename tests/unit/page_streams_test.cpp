// The browser page's streams, run natively: the mission read ahead through a source as the
// page's worker is one, the outputs held in pieces and handed to sinks as the worker's Blobs or
// files are, and whole runs of the program's on them, in the shapes the page uses and in small
// ones that bring every edge within a few kilobytes. The source and the sinks check what the
// page's side relies on: pieces asked in order into free slots, never more than the shape's
// ahead, and every byte of an output handed over exactly once.
#include "gtest/gtest.h"

#include "mission/chunk.h"
#include "run/mission_run.h"
#include "stream/errors.h"
#include "tests/support/code_pages.h"
#include "tests/support/expected_outputs.h"
#include "tests/support/memory_stream.h"
#include "tests/support/named_rows.h"
#include "web/core/page_streams.h"
#include "web/core/warm_up.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace missionfix;
using namespace missionfix::testing;
using namespace missionfix::web;
using missionfix::samples::buildMission;
using missionfix::samples::MissionParts;

namespace {

// Bytes that differ from one offset to the next, so that a lost, repeated or moved piece shows.
std::string pattern(std::size_t size, unsigned salt = 0) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251 + salt);
    }
    return bytes;
}

// The page's reading as a test sees it: the file's bytes (fewer than the mission's size when
// the file shrank after it was chosen), and the pieces it cannot read.
class FakeSource final : public MissionSource {
  public:
    explicit FakeSource(std::string file, unsigned ahead) : file_(std::move(file)), ahead_(ahead) {}

    void ask(unsigned slot, std::int64_t offset, std::size_t length) override {
        EXPECT_LT(slot, ahead_) << "a slot of the shape";
        EXPECT_EQ(asked_.count(slot), 0u) << "slot " << slot << " asked again before it was taken";
        EXPECT_EQ(offset, nextOffset) << "pieces asked in order, end to end";
        nextOffset = offset + static_cast<std::int64_t>(length);
        asked_[slot] = {offset, length};
        mostOutstanding = std::max(mostOutstanding, asked_.size());
        asks.push_back(offset);
    }

    std::optional<std::size_t> take(unsigned slot, std::span<std::byte> into) override {
        const auto found = asked_.find(slot);
        if (found == asked_.end()) {
            ADD_FAILURE() << "slot " << slot << " taken without being asked";
            return std::nullopt;
        }
        const Asked piece = found->second;
        asked_.erase(found);
        EXPECT_EQ(into.size(), piece.length) << "taken as long as it was asked";
        ++takes;
        if (piece.offset >= failFrom) {
            return std::nullopt;
        }
        const auto start = static_cast<std::size_t>(
            std::min<std::int64_t>(piece.offset, static_cast<std::int64_t>(file_.size())));
        const std::size_t n = std::min(piece.length, file_.size() - start);
        std::memcpy(into.data(), file_.data() + start, n);
        return n;
    }

    std::size_t outstanding() const { return asked_.size(); }

    // Pieces from this offset on cannot be read, as those of a file removed meanwhile.
    std::int64_t failFrom = INT64_MAX;
    std::int64_t nextOffset = 0;
    std::size_t mostOutstanding = 0;
    std::size_t takes = 0;
    std::vector<std::int64_t> asks;

  private:
    struct Asked {
        std::int64_t offset;
        std::size_t length;
    };
    std::string file_;
    unsigned ahead_;
    std::map<unsigned, Asked> asked_;
};

// An output's sink as a test sees it: every write kept where it goes, no byte written twice.
class FakeSink final : public OutputSink {
  public:
    bool write(std::int64_t position, std::span<const std::span<const std::byte>> parts) override {
        if (writes.size() == refuseWrite) {
            writes.push_back({position, 0});
            return false;
        }
        std::size_t length = 0;
        for (const auto part : parts) {
            const auto at = static_cast<std::size_t>(position) + length;
            if (bytes_.size() < at + part.size()) {
                bytes_.resize(at + part.size(), '\0');
                written_.resize(at + part.size(), false);
            }
            for (std::size_t i = 0; i < part.size(); ++i) {
                EXPECT_FALSE(written_[at + i]) << "byte " << at + i << " handed over twice";
                written_[at + i] = true;
            }
            std::memcpy(bytes_.data() + at, part.data(), part.size());
            length += part.size();
        }
        writes.push_back({position, length});
        return true;
    }

    // The output as handed over, every byte of it handed over exactly once.
    std::string output() const {
        EXPECT_TRUE(std::all_of(written_.begin(), written_.end(), [](bool b) { return b; }))
            << "a byte of the output was never handed over";
        return bytes_;
    }

    struct Write {
        std::int64_t position;
        std::size_t length;
    };
    std::vector<Write> writes;
    // The write (by its number, from 0) the sink refuses, as a full disk or a browser without
    // memory would.
    std::size_t refuseWrite = SIZE_MAX;

  private:
    std::string bytes_;
    std::vector<bool> written_;
};

// Small shapes, so that pieces, slots and hand-overs all come within a few kilobytes.
constexpr ReadAhead kSmallReading{16, 3};
constexpr HandOver kSmallOutput{16, 4, 2};

// The mission's bytes read in reads of `count`, as the core reads them; the source checked.
std::string readAllIn(ReadAheadStream& stream, std::size_t count) {
    std::string read;
    std::string buffer(count, '\0');
    for (;;) {
        const std::size_t n = stream.read(buffer.data(), count);
        if (n == 0) {
            return read;
        }
        read.append(buffer, 0, n);
    }
}

struct ReadCase : NamedRow {
    std::size_t missionSize;
    std::size_t readSize;
};

class MissionReadAhead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(MissionReadAhead, ReadsEveryByteInOrderWithAtMostAheadPiecesAsked) {
    const ReadCase& c = GetParam();
    const std::string mission = pattern(c.missionSize);
    FakeSource source(mission, kSmallReading.ahead);
    ReadAheadStream stream(source, static_cast<std::int64_t>(mission.size()), kSmallReading);
    EXPECT_EQ(source.outstanding(),
              std::min<std::size_t>(kSmallReading.ahead, (mission.size() + 15) / 16))
        << "the page starts reading before the core's first read";
    EXPECT_EQ(readAllIn(stream, c.readSize), mission);
    EXPECT_LE(source.mostOutstanding, kSmallReading.ahead);
    EXPECT_EQ(source.nextOffset, static_cast<std::int64_t>(mission.size()))
        << "every byte asked for, and nothing past the end";
    EXPECT_EQ(source.outstanding(), 0u) << "every piece asked for was taken";
    EXPECT_EQ(stream.position(), static_cast<std::int64_t>(mission.size()));
}

INSTANTIATE_TEST_SUITE_P(Table, MissionReadAhead,
                         ::testing::Values(ReadCase{"Empty", 0, 7}, ReadCase{"OneByte", 1, 7},
                                           ReadCase{"JustUnderAPiece", 15, 4},
                                           ReadCase{"OnePiece", 16, 16},
                                           ReadCase{"APieceAndAByte", 17, 16},
                                           ReadCase{"FewerPiecesThanAhead", 40, 5},
                                           ReadCase{"ManyPiecesByteByByte", 16 * 9 + 5, 1},
                                           ReadCase{"ManyPiecesInOddReads", 16 * 9 + 5, 7},
                                           ReadCase{"ReadsLongerThanAPiece", 16 * 9 + 5, 37},
                                           ReadCase{"ReadsOfTheWhole", 16 * 9 + 5, 16 * 9 + 5}),
                         ByName());

TEST(MissionReadAhead, AFailedPieceEndsTheReadingAfterTheBytesBefore) {
    const std::string mission = pattern(100);
    FakeSource source(mission, kSmallReading.ahead);
    source.failFrom = 48;
    ReadAheadStream stream(source, 100, kSmallReading);
    std::string buffer(100, '\0');
    EXPECT_THROW(stream.readBuffer(buffer.data(), 100), EReadError);
    EXPECT_EQ(stream.position(), 48) << "every byte before the failed piece was read";
    EXPECT_EQ(buffer.substr(0, 48), mission.substr(0, 48));
    const std::size_t takes = source.takes;
    EXPECT_EQ(stream.read(buffer.data(), 1), 0u);
    EXPECT_EQ(source.takes, takes) << "a failed reading is not taken from again";
}

TEST(MissionReadAhead, AFileShorterThanItsSizeGivesWhatItHoldsThenNothing) {
    const std::string file = pattern(40);
    FakeSource source(file, kSmallReading.ahead);
    ReadAheadStream stream(source, 100, kSmallReading);
    EXPECT_EQ(readAllIn(stream, 7), file);
    const std::vector<std::int64_t> asks = source.asks;
    std::string buffer(10, '\0');
    EXPECT_EQ(stream.read(buffer.data(), 10), 0u);
    EXPECT_EQ(source.asks, asks) << "nothing more is asked of a file that ended";
    EXPECT_THROW(stream.readBuffer(buffer.data(), 1), EReadError);
}

TEST(MissionReadAhead, SeeksForwardByReadingAndNeverBack) {
    const std::string mission = pattern(200);
    FakeSource source(mission, kSmallReading.ahead);
    ReadAheadStream stream(source, 200, kSmallReading);
    char c = 0;
    EXPECT_EQ(stream.seek(-1, SeekOrigin::beginning), 0) << "before the start: refused, kept";
    EXPECT_EQ(stream.seek(70, SeekOrigin::current), 70);
    stream.readBuffer(&c, 1);
    EXPECT_EQ(c, mission[70]);
    EXPECT_EQ(stream.seek(-20, SeekOrigin::end), 180);
    stream.readBuffer(&c, 1);
    EXPECT_EQ(c, mission[180]);
    EXPECT_THROW(stream.seek(100, SeekOrigin::beginning), EReadError) << "the page reads forward";
    EXPECT_EQ(stream.seek(300, SeekOrigin::beginning), 300) << "past the end is kept";
    EXPECT_EQ(stream.read(&c, 1), 0u);
}

TEST(MissionReadAhead, ASeekOverPiecesThatCannotBeReadIsAReadError) {
    FakeSource source(pattern(200), kSmallReading.ahead);
    source.failFrom = 64;
    ReadAheadStream stream(source, 200, kSmallReading);
    EXPECT_THROW(stream.seek(150, SeekOrigin::beginning), EReadError);
}

TEST(MissionReadAhead, IsNeverWritten) {
    FakeSource source(pattern(20), kSmallReading.ahead);
    ReadAheadStream stream(source, 20, kSmallReading);
    EXPECT_EQ(stream.write("x", 1), 0u);
}

// Writes `bytes` into the output in writes of `count`, checking the pieces held after each.
void writeIn(HandOverStream& stream, const std::string& bytes, std::size_t count,
             const HandOver& shape) {
    for (std::size_t at = 0; at < bytes.size(); at += count) {
        const std::size_t n = std::min(count, bytes.size() - at);
        stream.writeBuffer(bytes.data() + at, n);
        ASSERT_LE(stream.piecesHeld(), shape.piecesHeld + 2)
            << "the first, the whole ones held and the one written, at " << at + n;
    }
}

struct OutputCase : NamedRow {
    std::size_t size;
    std::size_t writeSize;
};

class OutputHandOver : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputHandOver, HandsEveryByteOverOnceWithinTheWindow) {
    const OutputCase& c = GetParam();
    const std::string output = pattern(c.size, 3);
    FakeSink sink;
    HandOverStream stream(sink, kSmallOutput);
    writeIn(stream, output, c.writeSize, kSmallOutput);
    EXPECT_EQ(stream.size(), static_cast<std::int64_t>(c.size));
    stream.close();
    EXPECT_SAME_BYTES(sink.output(), output);
    EXPECT_EQ(stream.piecesHeld(), 0u) << "nothing held once closed";
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputHandOver,
    ::testing::Values(OutputCase{"Empty", 0, 1}, OutputCase{"OneByte", 1, 1},
                      OutputCase{"OnePiece", 16, 5}, OutputCase{"HeldWhole", 16 * 6 - 1, 7},
                      OutputCase{"FirstHandOver", 16 * 6, 16},
                      OutputCase{"ManyHandOvers", 16 * 40 + 3, 7},
                      OutputCase{"ByteByByte", 16 * 13 + 1, 1},
                      OutputCase{"WritesLongerThanTheWindow", 16 * 40 + 3, 16 * 9}),
    ByName());

// The first piece held whole, then piecesHeld more and one written: the output is held whole
// up to (piecesHeld + 2) pieces less a byte, and handed over while written from there on.
TEST(OutputHandOver, StartsHandingOverWhenPiecesHeldPlusTwoPiecesAreWritten) {
    FakeSink sink;
    HandOverStream stream(sink, kSmallOutput);
    const std::string output = pattern(16 * 6, 1);
    stream.writeBuffer(output.data(), output.size() - 1);
    EXPECT_TRUE(sink.writes.empty()) << "held whole, one byte short";
    stream.writeBuffer(output.data() + output.size() - 1, 1);
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0].position, 16) << "the oldest after the first";
    EXPECT_EQ(sink.writes[0].length, 32u) << "piecesPerHandOver at once";
    stream.close();
    ASSERT_EQ(sink.writes.size(), 3u);
    EXPECT_EQ(sink.writes[1].position, 48) << "at close, the pieces still held, in order";
    EXPECT_EQ(sink.writes[2].position, 0) << "and the first piece last";
    EXPECT_EQ(sink.writes[2].length, 16u);
    EXPECT_SAME_BYTES(sink.output(), output);
}

TEST(OutputHandOver, AnOutputHeldWholeReachesItsSinkInOneWrite) {
    FakeSink sink;
    HandOverStream stream(sink, kSmallOutput);
    const std::string output = pattern(70);
    stream.writeBuffer(output.data(), output.size());
    stream.close();
    ASSERT_EQ(sink.writes.size(), 1u);
    EXPECT_EQ(sink.writes[0].position, 0);
    EXPECT_EQ(sink.writes[0].length, 70u);
}

TEST(OutputHandOver, ReadsAndWritesWhatItHoldsAndNothingHandedOver) {
    FakeSink sink;
    HandOverStream stream(sink, kSmallOutput);
    std::string output = pattern(16 * 8 + 4, 2);
    stream.writeBuffer(output.data(), output.size());
    // Pieces 1 and 2 (bytes 16 to 47) were handed over; 0 and 3 on are held.
    std::string back(10, '\0');
    stream.seek(-10, SeekOrigin::end);
    stream.readBuffer(back.data(), 10);
    EXPECT_EQ(back, output.substr(output.size() - 10)) << "the end read back, as the picture is";
    stream.seek(44, SeekOrigin::beginning);
    EXPECT_EQ(stream.read(back.data(), 10), 0u) << "a read starting in what was handed over";
    stream.seek(10, SeekOrigin::beginning);
    EXPECT_EQ(stream.read(back.data(), 10), 6u) << "a read stops where the handed over begins";
    stream.seek(20, SeekOrigin::beginning);
    EXPECT_THROW(stream.writeBuffer("x", 1), EWriteError) << "no write into what was handed over";
    stream.seek(4, SeekOrigin::beginning);
    stream.writeBuffer("SIZE", 4);
    output.replace(4, 4, "SIZE");
    stream.close();
    EXPECT_SAME_BYTES(sink.output(), output)
        << "the first piece written last, as the size field is";
}

TEST(OutputHandOver, AWritePastTheEndLeavesZerosBetweenWithinTheWindow) {
    FakeSink sink;
    HandOverStream stream(sink, kSmallOutput);
    stream.writeBuffer("abc", 3);
    stream.seek(16 * 50, SeekOrigin::current);
    stream.writeBuffer("xyz", 3);
    EXPECT_LE(stream.piecesHeld(), kSmallOutput.piecesHeld + 2u)
        << "the zeros are handed over as they are made";
    stream.close();
    std::string expected = "abc" + std::string(16 * 50, '\0') + "xyz";
    EXPECT_SAME_BYTES(sink.output(), expected);
}

TEST(OutputHandOver, PiecesUsedAgainAreZeroedWhereAGapLeavesThem) {
    // Reused memory holds old bytes: a gap within a piece must still read as zeros.
    FakeSink sink;
    HandOverStream stream(sink, kSmallOutput);
    stream.writeBuffer(pattern(16 * 20).data(), 16 * 20);
    stream.seek(7, SeekOrigin::current);
    stream.writeBuffer("!", 1);
    stream.close();
    EXPECT_EQ(sink.output().substr(16 * 20), std::string(7, '\0') + "!");
}

TEST(OutputHandOver, ASinkThatRefusesWhileWrittenFailsTheNextWrite) {
    FakeSink sink;
    sink.refuseWrite = 0;
    HandOverStream stream(sink, kSmallOutput);
    const std::string output = pattern(16 * 10);
    EXPECT_THROW(stream.writeBuffer(output.data(), output.size()), EWriteError);
    EXPECT_THROW(stream.close(), EWriteError);
}

// The writes of a close: the whole output held (40 bytes: write 0), or the rest and the first
// piece of one handed over twice while written (144 bytes: writes 2 and 3).
TEST(OutputHandOver, ASinkThatRefusesAtCloseIsAWriteErrorThere) {
    const struct {
        std::size_t size;
        std::size_t refused;
    } cases[] = {{40, 0}, {16 * 9, 2}, {16 * 9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, write " + std::to_string(c.refused));
        FakeSink sink;
        sink.refuseWrite = c.refused;
        HandOverStream stream(sink, kSmallOutput);
        const std::string output = pattern(c.size);
        stream.writeBuffer(output.data(), output.size());
        ASSERT_EQ(sink.writes.size(), c.refused == 0 ? 0u : 2u) << "written before the close";
        EXPECT_THROW(stream.close(), EWriteError);
        EXPECT_EQ(stream.write("x", 1), 0u) << "closed all the same";
    }
}

TEST(OutputHandOver, MovesNothingOnceClosed) {
    FakeSink sink;
    HandOverStream stream(sink, kSmallOutput);
    stream.writeBuffer("abc", 3);
    stream.close();
    stream.close();
    char c;
    stream.seek(0, SeekOrigin::beginning);
    EXPECT_EQ(stream.read(&c, 1), 0u);
    EXPECT_EQ(stream.write("d", 1), 0u);
    EXPECT_EQ(sink.writes.size(), 1u) << "closed once";
}

TEST(PageStreamShape, TakesTheLargeShapeFromTheFirstMissionWhoseCopyWouldBeHandedOver) {
    EXPECT_EQ(kLargeMission, 72 * 1024 * 1024);
    EXPECT_EQ(shapeFor(kLargeMission - 1).outputs.piecesHeld, kShape.outputs.piecesHeld);
    EXPECT_EQ(shapeFor(kLargeMission - 1).reading.ahead, kShape.reading.ahead);
    EXPECT_EQ(shapeFor(kLargeMission).outputs.piecesHeld, kLargeShape.outputs.piecesHeld);
    EXPECT_EQ(shapeFor(kLargeMission).reading.ahead, kLargeShape.reading.ahead);
    EXPECT_EQ(shapeFor(0).reading.ahead, kShape.reading.ahead);
}

TEST(PageStreamShape, WritesFilesAsTheyAreWrittenWhateverTheMission) {
    for (const std::int64_t size : {std::int64_t{0}, kLargeMission - 1, kLargeMission}) {
        SCOPED_TRACE(size);
        const PageStreamShape files = shapeFor(size, Sinks::files);
        EXPECT_EQ(files.outputs.piecesHeld, kFileOutputs.piecesHeld);
        EXPECT_EQ(files.reading.ahead, shapeFor(size).reading.ahead) << "read as for Blobs";
    }
}

TEST(PageStreamShape, EveryShapeHoldsTheLandThePictureIsReadBackFrom) {
    for (const HandOver& h : {kShape.outputs, kLargeShape.outputs, kFileOutputs}) {
        EXPECT_GE((h.piecesHeld + 1 - h.piecesPerHandOver) * h.pieceSize, kFixedLandBodySize);
    }
}

// The page's shape on outputs at its edges, written in pieces of the core's copies.
TEST(PageStreamShape, HoldsAnOutputWholeUpToTheLargeMissionAndHandsOverFromThere) {
    const std::string block(TStream::kCopyPieceSize, '\x5A');
    for (const std::int64_t size :
         {std::int64_t{64} * 1024 * 1024, kLargeMission - 1, kLargeMission}) {
        SCOPED_TRACE(size);
        FakeSink sink;
        HandOverStream stream(sink, kShape.outputs);
        for (std::int64_t at = 0; at < size; at += static_cast<std::int64_t>(block.size())) {
            stream.writeBuffer(block.data(),
                               static_cast<std::size_t>(std::min<std::int64_t>(
                                   static_cast<std::int64_t>(block.size()), size - at)));
        }
        EXPECT_EQ(sink.writes.empty(), size < kLargeMission);
        stream.close();
        EXPECT_EQ(sink.output().size(), static_cast<std::size_t>(size));
    }
}

// A run of the program's on the page's streams.
struct PageRun {
    PageRun(std::string missionBytes, PageStreamShape shape)
        : file(std::move(missionBytes)), source(file, shape.reading.ahead),
          mission(source, static_cast<std::int64_t>(file.size()), shape.reading),
          repaired(repairedSink, shape.outputs), picture(pictureSink, shape.outputs) {}

    MissionResult run(std::string_view name = "hill") {
        return runMission(mission, name, repaired, picture, codePage1252());
    }

    std::string file;
    FakeSource source;
    ReadAheadStream mission;
    FakeSink repairedSink, pictureSink;
    HandOverStream repaired, picture;
};

// Shapes for whole missions: the small ones pieces of 4 KiB and 64 KiB, the page's own.
// The longer sample's copy (1.6 MB) is handed over while written in both.
constexpr PageStreamShape kKibiShape{{4096, 2}, {65536, 22, 2}};
constexpr PageStreamShape kOddShape{{4093, 5}, {65537, 21, 1}};

struct ShapeCase : NamedRow {
    PageStreamShape shape;
};

class RunsOnPageStreams : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(RunsOnPageStreams, WritesTheProgramsFilesForEachSample) {
    MissionParts fixed;
    fixed.form = samples::MissionForm::fixed;
    MissionParts trailing;
    trailing.trailing = pattern(70000);
    MissionParts longText;
    longText.textBody = samples::turnText(300000);
    for (const MissionParts& parts : {MissionParts{}, fixed, trailing, longText}) {
        SCOPED_TRACE(parts.form == samples::MissionForm::fixed ? "fixed form" : "editor form");
        PageRun page(buildMission(parts), GetParam().shape);
        ASSERT_EQ(page.run().line, "OK!");
        MemoryStream mission(page.file), repaired, picture;
        ASSERT_EQ(runMission(mission, "hill", repaired, picture, codePage1252()).line, "OK!");
        EXPECT_SAME_BYTES(page.repairedSink.output(), repaired.bytes());
        EXPECT_SAME_BYTES(page.pictureSink.output(), expectedPicture(parts.land));
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RunsOnPageStreams,
                         ::testing::Values(ShapeCase{"OfTheTypicalMission", kShape},
                                           ShapeCase{"OfALargeMission", kLargeShape},
                                           ShapeCase{"OfKibibytes", kKibiShape},
                                           ShapeCase{"OfOddSizes", kOddShape}),
                         ByName());

struct PageFailureCase : NamedRow {
    std::size_t cutAt;          // the file's length (SIZE_MAX: whole)
    std::int64_t failFrom;      // the first offset the page cannot read
    std::size_t refuseRepaired; // the write of the repaired copy's sink refused
    std::size_t refusePicture;  // the write of the picture's sink refused
    HandOver outputs;
    const char* line;
};

class FailsOnPageStreams : public ::testing::TestWithParam<PageFailureCase> {};

// The sample with a text chunk long enough for its copy to be handed over while written with
// kKibiShape: one hand-over then, the rest and the first piece at close.
const std::string& longerSample() {
    static const std::string mission = [] {
        MissionParts parts;
        parts.textBody = samples::turnText(300000);
        return buildMission(parts);
    }();
    return mission;
}

TEST_P(FailsOnPageStreams, SaysWhyAsTheProgramDoes) {
    const PageFailureCase& c = GetParam();
    const std::string& whole = longerSample();
    // The size the mission had when chosen: a cut file is one that shrank since.
    FakeSource source(whole.substr(0, std::min(c.cutAt, whole.size())), kKibiShape.reading.ahead);
    source.failFrom = c.failFrom;
    ReadAheadStream mission(source, static_cast<std::int64_t>(whole.size()), kKibiShape.reading);
    FakeSink repairedSink, pictureSink;
    repairedSink.refuseWrite = c.refuseRepaired;
    pictureSink.refuseWrite = c.refusePicture;
    HandOverStream repaired(repairedSink, c.outputs), picture(pictureSink, c.outputs);
    const MissionResult result = runMission(mission, "hill", repaired, picture, codePage1252());
    EXPECT_FALSE(result.repaired);
    EXPECT_EQ(result.line, c.line);
}

constexpr std::size_t kNone = SIZE_MAX;

INSTANTIATE_TEST_SUITE_P(
    Table, FailsOnPageStreams,
    ::testing::Values(PageFailureCase{"FileShorterThanWhenChosen", 5000, INT64_MAX, kNone, kNone,
                                      kKibiShape.outputs, "FAIL:Stream read error"},
                      PageFailureCase{"UnreadableFromTheLand", kNone, 400000, kNone, kNone,
                                      kKibiShape.outputs, "FAIL:Stream read error"},
                      PageFailureCase{"RepairedCopyRefusedWhileWritten", kNone, INT64_MAX, 0, kNone,
                                      kKibiShape.outputs, "FAIL:Stream write error"},
                      PageFailureCase{"RepairedCopysRestRefusedAtClose", kNone, INT64_MAX, 1, kNone,
                                      kKibiShape.outputs, "FAIL:Stream write error"},
                      PageFailureCase{"RepairedCopysFirstPieceRefusedAtClose", kNone, INT64_MAX, 2,
                                      kNone, kKibiShape.outputs, "FAIL:Stream write error"},
                      PageFailureCase{"PictureRefusedAtClose", kNone, INT64_MAX, kNone, 0,
                                      kKibiShape.outputs, "FAIL:Stream write error"},
                      // Pieces held too few for the land the picture is read back from.
                      PageFailureCase{"WindowShorterThanTheLand",
                                      kNone,
                                      INT64_MAX,
                                      kNone,
                                      kNone,
                                      {4096, 2, 2},
                                      "FAIL:Stream read error"}),
    ByName());

// A picture the worker knows cannot be created (a folder of its name in the folder written to)
// fails the run as the program's creating it fails, once the copy is written.
TEST(FailsOnPageStreams, APictureThatCannotBeCreatedIsTheCreationsError) {
    const std::string mission = buildMission({});
    FakeSource source(mission, kShape.reading.ahead);
    ReadAheadStream in(source, static_cast<std::int64_t>(mission.size()), kShape.reading);
    FakeSink repairedSink;
    RefusingSink refused("Cannot create file \"hill.dat.bmp\". Access is denied");
    HandOverStream repaired(repairedSink, kShape.outputs), picture(refused, kShape.outputs);
    const MissionResult result = runMission(in, "hill", repaired, picture, codePage1252());
    EXPECT_FALSE(result.repaired);
    EXPECT_EQ(result.line, "FAIL:Cannot create file \"hill.dat.bmp\". Access is denied");
}

// A mission of exactly `size` bytes, most of them its text chunk.
std::string missionOfSize(std::int64_t size) {
    MissionParts parts;
    parts.textBody.clear();
    const auto rest = static_cast<std::int64_t>(buildMission(parts).size());
    const auto text = static_cast<std::size_t>(size - rest);
    parts.textBody = samples::turnText(text);
    parts.textBody.resize(text, ' ');
    return buildMission(parts);
}

// The page's own shapes on missions at their edges, as large as they are: 64 MiB, held whole
// until closed; the last mission of the typical shape; the first of the large shape, handed
// over while written.
TEST(RunsOnPageStreams, MissionsAtThePagesEdgesAsTheProgramRunsThem) {
    for (const std::int64_t size :
         {std::int64_t{64} * 1024 * 1024, kLargeMission - 1, kLargeMission}) {
        SCOPED_TRACE(size);
        const PageStreamShape shape = shapeFor(size);
        PageRun page(missionOfSize(size), shape);
        ASSERT_EQ(page.file.size(), static_cast<std::size_t>(size));
        ASSERT_EQ(page.run().line, "OK!");
        EXPECT_LE(page.source.mostOutstanding, shape.reading.ahead);
        if (size == std::int64_t{64} * 1024 * 1024) {
            EXPECT_EQ(page.repairedSink.writes.size(), 1u) << "held whole, handed over at close";
        }
        if (size == kLargeMission) {
            EXPECT_GT(page.repairedSink.writes.size(), 2u) << "handed over while written";
        }
        if (size == std::int64_t{64} * 1024 * 1024) {
            PageRun files(page.file, shapeFor(size, Sinks::files));
            ASSERT_EQ(files.run().line, "OK!");
            EXPECT_GT(files.repairedSink.writes.size(), 2u) << "files: handed over while written";
            EXPECT_SAME_BYTES(files.repairedSink.output(), page.repairedSink.output());
        }
        MemoryStream program(page.file), repaired, picture;
        ASSERT_EQ(runMission(program, "hill", repaired, picture, codePage1252()).line, "OK!");
        EXPECT_SAME_BYTES(page.repairedSink.output(), repaired.bytes());
        EXPECT_SAME_BYTES(page.pictureSink.output(), picture.bytes());
    }
}

// A new worker's warm-up runs the whole repair and picture, not a failure at the first chunk.
TEST(WarmUp, RepairsAMissionOfItsOwnInTheEditorsForm) {
    const std::vector<std::byte> mission = warmUpMission();
    ASSERT_GE(mission.size(), kFileHeaderSize + kChunkHeaderSize);
    EXPECT_EQ(std::memcmp(mission.data() + kFileHeaderSize, "GUID", 4), 0);
    EXPECT_EQ(mission.size(), kFileHeaderSize + 4 * kChunkHeaderSize + kEditorLandBodySize);
    EXPECT_EQ(warmUp(codePage1252()).line, "OK!");
}

} // namespace
