// Runs that fail: the failure lines, what is left on disk, and that the mission itself never
// changes.
#include "gtest/gtest.h"

#include "tests/e2e/e2e_support.h"
#include "tests/support/named_rows.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace missionfix::testing;
using missionfix::samples::buildMission;
using missionfix::samples::MissionForm;
using missionfix::samples::MissionParts;

namespace {

// Body bytes are copied in pieces of this size. It is 32 rows of 1920 pixels, so the 1920 * 696 =
// 1336320 pixel bytes make 21 whole pieces (1290240 bytes) and a last one of 46080. The tables
// below count the pieces left in a partial copy with it.
constexpr std::size_t kPiece = 61440;

// Where the chunks of a sample mission start, in the mission and in its repaired copy.
struct Layout {
    // The offsets depend on the body sizes in `parts`, so a layout must be built after the parts
    // have their final contents and from the same parts as the mission. They add up front to back,
    // each chunk taking an 8-byte header and then its body, so the order of these assignments
    // matters.
    explicit Layout(const MissionParts& parts) {
        const bool editor = parts.form == MissionForm::editor;
        // An editor mission has a GUID chunk between the 20-byte file header and the pass chunk. A
        // fixed one has a name chunk and an "AUTH" chunk there, with bodies of 32 and 2000 bytes:
        // 20 + 8 + 32 + 8 + 2000 = 2068.
        pass = editor ? 20 + 8 + parts.guidBody.size() : 2068;
        text = pass + 8 + parts.passBody.size();
        land = text + 8 + parts.textBody.size();
        landBody = land + 8;
        // The land body of an editor mission has 12 bytes before the palette and 4 bytes between
        // palette and pixels, which the fixed form lacks. Its length is therefore 12 + 192 + 4 +
        // 1336320 = 1336528 for the editor form, and 1336512 for the fixed form.
        palette = landBody + (editor ? 12 : 0);
        gap = palette + 192;
        pixels = gap + (editor ? 4 : 0);
        end = pixels + 1920 * 696;
        // The repaired copy has the fixed form whatever form the mission had, so its pass chunk
        // starts at 2068 in both cases.
        repairedPass = 2068;
        repairedText = repairedPass + 8 + parts.passBody.size();
        // The size of the unrepaired text serves here too: the repair changes text within the
        // chunk, not its length.
        repairedLand = repairedText + 8 + parts.textBody.size();
        repairedLandBody = repairedLand + 8;
    }
    std::size_t pass, text, land, landBody, palette, gap, pixels, end;
    std::size_t repairedPass, repairedText, repairedLand, repairedLandBody;
};

// Overwrites a chunk's length field, which follows the 4-byte tag at `chunkAt`, and leaves the
// body as it was, so that the two disagree. The length is stored as its 32-bit pattern, low byte
// first: -1 becomes FF FF FF FF and INT_MAX becomes FF FF FF 7F.
std::string withLength(std::string mission, std::size_t chunkAt, std::int32_t length) {
    missionfix::samples::writeU32le(mission, chunkAt + 4, static_cast<std::uint32_t>(length));
    return mission;
}

// The first `length` bytes of the repaired copy, with the size field still as copied from
// the mission: that is what a failed pass leaves behind.
std::string partialCopy(const MissionParts& parts, const std::string& mission, std::size_t length,
                        std::string_view repairedText = kSampleRepairedText) {
    // The expected copy is built whole and then cut, so `length` is an offset in the repaired
    // layout, not in the mission.
    std::string copy = expectedRepairedCopy(parts, "hill", repairedText).substr(0, length);
    // Bytes 4 to 7 are the size field. The second condition covers copies that end before or
    // inside it, such as the empty one; a mission cut to fewer than 8 bytes must go with such a
    // short copy, since its bytes are read here by the same index.
    for (std::size_t i = 4; i < 8 && i < copy.size(); ++i) {
        copy[i] = mission[i];
    }
    return copy;
}

// Fixture for the failing runs. It leaves the checks on the output files to the tests, because
// what remains of them depends on how far the run came.
class FailureRun : public MissionRun {
  protected:
    // Runs on hill.dat and checks the failure lines, the exit status and the untouched input.
    void failsWith(const std::string& mission, const std::string& message,
                   const RunOptions& options = {}) {
        // This writes hill.dat again even if a test has already done so, which is harmless as long
        // as the test passes the same bytes.
        writeMission("hill.dat", mission);
        const RunResult result = runOn("hill.dat", options);
        EXPECT_EQ(result.out, failureOutput(message));
        EXPECT_EQ(result.err, "");
        // A failed run also ends with status 0, so a failure shows in the console text alone and
        // the text has to be compared in full.
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_SAME_BYTES(file("hill.dat"), mission) << "the mission itself must never change";
    }
};

// The argument is a bare name, yet the message must hold the full path, which shownPath builds
// from the test folder. The folder starts out empty, so a single leftover file would fail the last
// check.
TEST_F(FailureRun, MissingMissionNamesItsFullPathAndTouchesNothing) {
    const RunResult result = runOn("missing.dat");
    EXPECT_EQ(result.out, failureOutput("Cannot open file \"" + shownPath(dir, "missing.dat") +
                                        "\". " + shownSystemText(ENOENT)));
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no repaired copy may be left behind";
}

// A folder exists under that name, so the error differs from that of a missing file: EISDIR here,
// which shownSystemText turns into "Access denied" for the Windows program.
TEST_F(FailureRun, FolderGivenAsMissionCannotBeOpened) {
    std::filesystem::create_directory(dir / "maps.dat");
    const RunResult result = runOn("maps.dat");
    EXPECT_EQ(result.out, failureOutput("Cannot open file \"" + shownPath(dir, "maps.dat") +
                                        "\". " + shownSystemText(EISDIR)));
    EXPECT_FALSE(exists("maps.dat._at"));
}

struct CutCase : NamedRow {
    MissionForm form;
    // Function pointers, because the offsets are not known until the test has built its layout.
    // The lambdas in the tables capture nothing, so they convert to these pointers; those
    // returning a plain number spell out std::size_t, as their type would otherwise be int and the
    // conversion would not compile.
    std::size_t (*cutAt)(const Layout&);      // length of the truncated mission
    std::size_t (*leftBehind)(const Layout&); // length of the partial repaired copy
};

// The parameter comes in through WithParamInterface and not TestWithParam, since FailureRun
// already derives from ::testing::Test and a second such base would be ambiguous.
class TruncatedMission : public FailureRun, public ::testing::WithParamInterface<CutCase> {};

TEST_P(TruncatedMission, FailsWithReadErrorAndLeavesThePiecesWrittenSoFar) {
    MissionParts parts;
    parts.form = GetParam().form;
    const Layout layout(parts);
    // The layout is that of the whole mission. Cutting leaves the chunk lengths as they were, so
    // they promise more bytes than the file still has.
    const std::string mission = buildMission(parts).substr(0, GetParam().cutAt(layout));
    failsWith(mission, "Stream read error");
    // What was read completely before the cut has been written, and the piece in which the input
    // ended has not, not even in part.
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      partialCopy(parts, mission, GetParam().leftBehind(layout)));
    EXPECT_FALSE(exists("hill.dat.bmp"));
}

constexpr auto E = MissionForm::editor;
constexpr auto F = MissionForm::fixed;

// Cuts come in pairs around a boundary. With 27 bytes the GUID header is incomplete and the copy
// stops at 20; with 28 the header is there and the copy already reaches 2068, because the name and
// "AUTH" chunks that replace the GUID chunk are written before its body is passed over. The 12
// lead bytes and the 4 gap bytes of the land body add nothing to the copy. Without its last pixel
// a mission still yields 21 pieces, and the final 46080 bytes are missing as a whole.
INSTANTIATE_TEST_SUITE_P(
    EditorForm, TruncatedMission,
    ::testing::Values(
        CutCase{"Empty", E, [](const Layout&) -> std::size_t { return 0; },
                [](const Layout&) -> std::size_t { return 0; }},
        CutCase{"InFileHeader", E, [](const Layout&) -> std::size_t { return 19; },
                [](const Layout&) -> std::size_t { return 0; }},
        CutCase{"AfterFileHeader", E, [](const Layout&) -> std::size_t { return 20; },
                [](const Layout&) -> std::size_t { return 20; }},
        CutCase{"InGuidHeader", E, [](const Layout&) -> std::size_t { return 27; },
                [](const Layout&) -> std::size_t { return 20; }},
        CutCase{"AfterGuidHeader", E, [](const Layout&) -> std::size_t { return 28; },
                [](const Layout&) -> std::size_t { return 2068; }},
        CutCase{"InGuidBody", E, [](const Layout& l) { return l.pass - 1; },
                [](const Layout&) -> std::size_t { return 2068; }},
        CutCase{"AfterGuid", E, [](const Layout& l) { return l.pass; },
                [](const Layout&) -> std::size_t { return 2068; }},
        CutCase{"InPassHeader", E, [](const Layout& l) { return l.pass + 7; },
                [](const Layout&) -> std::size_t { return 2068; }},
        CutCase{"AfterPassHeader", E, [](const Layout& l) { return l.pass + 8; },
                [](const Layout& l) { return l.repairedPass + 8; }},
        CutCase{"InPassBody", E, [](const Layout& l) { return l.text - 1; },
                [](const Layout& l) { return l.repairedPass + 8; }},
        CutCase{"AfterPass", E, [](const Layout& l) { return l.text; },
                [](const Layout& l) { return l.repairedText; }},
        CutCase{"InTextHeader", E, [](const Layout& l) { return l.text + 4; },
                [](const Layout& l) { return l.repairedText; }},
        CutCase{"AfterTextHeader", E, [](const Layout& l) { return l.text + 8; },
                [](const Layout& l) { return l.repairedText + 8; }},
        CutCase{"InTextBody", E, [](const Layout& l) { return l.land - 1; },
                [](const Layout& l) { return l.repairedText + 8; }},
        CutCase{"AfterText", E, [](const Layout& l) { return l.land; },
                [](const Layout& l) { return l.repairedLand; }},
        CutCase{"InLandHeader", E, [](const Layout& l) { return l.land + 7; },
                [](const Layout& l) { return l.repairedLand; }},
        CutCase{"AfterLandHeader", E, [](const Layout& l) { return l.landBody; },
                [](const Layout& l) { return l.repairedLandBody; }},
        CutCase{"InLandLead", E, [](const Layout& l) { return l.landBody + 6; },
                [](const Layout& l) { return l.repairedLandBody; }},
        CutCase{"InPalette", E, [](const Layout& l) { return l.palette + 191; },
                [](const Layout& l) { return l.repairedLandBody; }},
        CutCase{"AfterPalette", E, [](const Layout& l) { return l.gap; },
                [](const Layout& l) { return l.repairedLandBody + 192; }},
        CutCase{"InPaletteGap", E, [](const Layout& l) { return l.gap + 3; },
                [](const Layout& l) { return l.repairedLandBody + 192; }},
        CutCase{"AfterPaletteGap", E, [](const Layout& l) { return l.pixels; },
                [](const Layout& l) { return l.repairedLandBody + 192; }},
        CutCase{"InFirstPixelPiece", E, [](const Layout& l) { return l.pixels + kPiece - 1; },
                [](const Layout& l) { return l.repairedLandBody + 192; }},
        CutCase{"AfterThreePixelPieces", E, [](const Layout& l) { return l.pixels + 3 * kPiece; },
                [](const Layout& l) { return l.repairedLandBody + 192 + 3 * kPiece; }},
        CutCase{"InFourthPixelPiece", E, [](const Layout& l) { return l.pixels + 3 * kPiece + 7; },
                [](const Layout& l) { return l.repairedLandBody + 192 + 3 * kPiece; }},
        CutCase{"LastPixelMissing", E, [](const Layout& l) { return l.end - 1; },
                [](const Layout& l) { return l.repairedLandBody + 192 + 21 * kPiece; }}),
    ByName());

// A fixed mission's land body is copied in one go, palette included, so the pieces count from the
// start of the body and not from behind the palette. A cut at kPiece + 1 leaves one piece, and the
// last, incomplete piece here is 1336512 - 21 * 61440 = 46272 bytes long.
INSTANTIATE_TEST_SUITE_P(
    FixedForm, TruncatedMission,
    ::testing::Values(CutCase{"InNameHeader", F, [](const Layout&) -> std::size_t { return 24; },
                              [](const Layout&) -> std::size_t { return 20; }},
                      CutCase{"InNameBody", F, [](const Layout&) -> std::size_t { return 40; },
                              [](const Layout&) -> std::size_t { return 28; }},
                      CutCase{"AfterName", F, [](const Layout&) -> std::size_t { return 60; },
                              [](const Layout&) -> std::size_t { return 60; }},
                      CutCase{"InAuthBody", F, [](const Layout&) -> std::size_t { return 2067; },
                              [](const Layout&) -> std::size_t { return 68; }},
                      CutCase{"AfterAuth", F, [](const Layout&) -> std::size_t { return 2068; },
                              [](const Layout&) -> std::size_t { return 2068; }},
                      CutCase{"InTextBody", F, [](const Layout& l) { return l.land - 2; },
                              [](const Layout& l) { return l.repairedText + 8; }},
                      CutCase{"AfterLandHeader", F, [](const Layout& l) { return l.landBody; },
                              [](const Layout& l) { return l.repairedLandBody; }},
                      CutCase{"InSecondLandPiece", F,
                              [](const Layout& l) { return l.landBody + kPiece + 1; },
                              [](const Layout& l) { return l.repairedLandBody + kPiece; }},
                      CutCase{"LastPixelMissing", F, [](const Layout& l) { return l.end - 1; },
                              [](const Layout& l) { return l.repairedLandBody + 21 * kPiece; }}),
    ByName());

struct LengthCase : NamedRow {
    // The form decides which chunk stands at offset 20: the GUID chunk in an editor mission, the
    // name chunk in a fixed one.
    MissionForm form;
    std::size_t (*chunkAt)(const Layout&);
    // Put in place of the chunk's true length; signed, so that a row can ask for a negative one.
    std::int32_t length;
};

class BadChunkLength : public FailureRun, public ::testing::WithParamInterface<LengthCase> {};

// Negative lengths are outside the layout; lengths past the end can never be read. Both are
// read errors, and neither may move the input backwards or allocate what is not there.
TEST_P(BadChunkLength, IsAReadErrorAndWritesNoPicture) {
    // The mission is complete apart from the one length field, so the read error must come from
    // that length and not from missing data. How much of the copy remains is left to
    // TextChunkPastTheEndLeavesCopyUpToItsHeader.
    MissionParts parts;
    parts.form = GetParam().form;
    const Layout layout(parts);
    failsWith(withLength(buildMission(parts), GetParam().chunkAt(layout), GetParam().length),
              "Stream read error");
    EXPECT_FALSE(exists("hill.dat.bmp"));
}

// Some lengths are picked to hit a real position. Added to the offset behind the header, -8 leads
// back to the pass chunk's own header, -32 is the name body's length negated and -1336528 that of
// the editor form's land body. INT_MIN has no positive counterpart in 32 bits. The text chunk that
// ends one byte too far counts its own 24 bytes, the land header's 8, the land body's 1336528 and
// 1 more.
INSTANTIATE_TEST_SUITE_P(
    Table, BadChunkLength,
    ::testing::Values(
        LengthCase{"NegativeGuid", E, [](const Layout&) -> std::size_t { return 20; }, -1},
        LengthCase{"MostNegativeGuid", E, [](const Layout&) -> std::size_t { return 20; }, INT_MIN},
        LengthCase{"GuidPastTheEnd", E, [](const Layout&) -> std::size_t { return 20; }, INT_MAX},
        LengthCase{"NegativeName", F, [](const Layout&) -> std::size_t { return 20; }, -32},
        LengthCase{"NegativePass", E, [](const Layout& l) { return l.pass; }, -8},
        LengthCase{"PassPastTheEnd", E, [](const Layout& l) { return l.pass; }, INT_MAX},
        LengthCase{"NegativeText", E, [](const Layout& l) { return l.text; }, -1},
        LengthCase{"TextPastTheEnd", E, [](const Layout& l) { return l.text; }, INT_MAX},
        LengthCase{"TextOneBytePastTheEnd", E, [](const Layout& l) { return l.text; },
                   24 + 8 + 1336528 + 1},
        LengthCase{"NegativeLand", E, [](const Layout& l) { return l.land; }, -1336528},
        LengthCase{"NegativeFixedLand", F, [](const Layout& l) { return l.land; }, -1}),
    ByName());

// A chunk's header is written before its body is read, so the impossible length ends up in the
// copy just as it was found.
TEST_F(FailureRun, TextChunkPastTheEndLeavesCopyUpToItsHeader) {
    const MissionParts parts;
    const Layout layout(parts);
    const std::string mission = withLength(buildMission(parts), layout.text, INT_MAX);
    failsWith(mission, "Stream read error");
    // The prefix stops after the 4-byte tag, because the expected copy has the true length next.
    // The four bytes appended are INT_MAX, low byte first.
    std::string copy = partialCopy(parts, mission, layout.repairedText + 4);
    copy += std::string("\xFF\xFF\xFF\x7F", 4);
    EXPECT_SAME_BYTES(file("hill.dat._at"), copy);
}

// Memory that runs out: every allocation of a body piece fails (a library preloaded into the
// program refuses them), wherever the run first needs one.
struct OutOfMemoryCase : NamedRow {
    // The size decides where memory first runs out: above one piece it is at the text, well below
    // it at the land pixels.
    std::size_t textSize;                     // a sample text chunk of about this size
    std::size_t (*leftBehind)(const Layout&); // length of the partial repaired copy
};

class OutOfMemory : public FailureRun, public ::testing::WithParamInterface<OutOfMemoryCase> {};

TEST_P(OutOfMemory, FailedAllocationIsOutOfMemory) {
    if (programUsesAddressSanitizer()) {
        GTEST_SKIP() << "AddressSanitizer's run-time must own malloc, which the test replaces";
    }
    if (!testingNativeProgram()) {
        GTEST_SKIP() << "the allocations are failed by a library preloaded into a program "
                        "started directly, not through an emulator (wine, qemu)";
    }
    MissionParts parts;
    // The text has to be replaced before the layout is computed, as the land offsets depend on its
    // size.
    parts.textBody = missionfix::samples::turnText(GetParam().textSize);
    const Layout layout(parts);
    RunOptions options;
    // The limit lies between the two cases: a text of about 1000 bytes stays below 32768 and gets
    // its memory, while a whole piece of 61440 bytes is refused.
    options.failAllocationsFrom = 32768;
    const std::string mission = buildMission(parts);
    failsWith(mission, "Out of memory", options);
    // The text is not the standard sample, so the copy's expected text is worked out from it. That
    // matters for the row that fails at the pixels, where the whole text chunk has already been
    // written.
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      partialCopy(parts, mission, GetParam().leftBehind(layout),
                                  missionfix::samples::withTurnLimitsRepaired(parts.textBody)));
    EXPECT_FALSE(exists("hill.dat.bmp"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutOfMemory,
    ::testing::Values(
        // A text chunk longer than a piece needs a whole piece: its header is written, no body.
        OutOfMemoryCase{"AtTheTextChunk", 100000,
                        [](const Layout& l) { return l.repairedText + 8; }},
        // A short text chunk needs less; the land pixels are the first whole piece.
        OutOfMemoryCase{"AtTheLandPixels", 1000,
                        [](const Layout& l) { return l.repairedLandBody + 192; }}),
    ByName());

// Only a file on a disk is a mission: the program moves about in it, which a FIFO, a socket
// or a device does not allow. Such a thing is refused right after it is opened, with the
// system's text for a seek it cannot do, and nothing is created; a FIFO's writer is never
// waited for, and one that has written a mission into it is not read from.
struct NotAFileCase : NamedRow {
    // What the test puts at hill.dat before the run. For a Windows device nothing is put there, as
    // the name alone leads to the device.
    enum Kind { fifo, fifoWithWriter, linkToZeros, linkToNothing, socket, windowsDevice } kind;
    const char* argument; // the mission as the program is given it
    const char* shownAs;  // the Windows device's full path; else the path in the test folder
    // The system's refusal: a seek such a thing cannot do, unless it cannot even be opened.
    int systemError = ESPIPE;
};

class NotAFile : public FailureRun, public ::testing::WithParamInterface<NotAFileCase> {
  protected:
    // A writer that has put the head of a mission into the FIFO and holds it open, as
    // `cat hill.dat > fifo` would: what a reader finds is a mission's bytes, in a pipe.
    void fillWithAMission(const std::filesystem::path& fifo) {
        // Opening for reading as well as writing succeeds on Linux without a process at the other
        // end; a non-blocking open for writing alone would fail with ENXIO. O_NONBLOCK also keeps
        // the write below from waiting for a reader.
        writer_ = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(writer_, 0);
        const std::string mission = buildMission(MissionParts{});
        // A mission of more than 1.3 MB does not fit into a pipe's buffer, so a partial write is
        // expected and the test asks just for some bytes.
        ASSERT_GT(write(writer_, mission.data(), mission.size()), 0);
    }
    // The descriptor stays open until the test is over, so the FIFO has its writer during the
    // whole run. The other kinds leave it at -1 and there is nothing to close.
    void TearDown() override {
        if (writer_ >= 0) {
            close(writer_);
        }
    }

  private:
    int writer_ = -1;
};

TEST_P(NotAFile, IsRefusedAndNothingIsCreated) {
    const NotAFileCase& c = GetParam();
    const bool windowsCase = c.kind == NotAFileCase::windowsDevice;
    if (windowsCase && !testingWindowsProgram()) {
        GTEST_SKIP() << "device names are Windows' own";
    }
    // The expected error of this row is ENXIO, for which shownSystemText has no Windows text.
    if (c.kind == NotAFileCase::socket && testingWindowsProgram()) {
        GTEST_SKIP() << "a socket in a folder is a POSIX matter";
    }
    const std::filesystem::path mission = dir / "hill.dat";
    switch (c.kind) {
    case NotAFileCase::fifo:
        ASSERT_EQ(mkfifo(mission.c_str(), 0600), 0);
        break;
    case NotAFileCase::fifoWithWriter:
        ASSERT_EQ(mkfifo(mission.c_str(), 0600), 0);
        fillWithAMission(mission);
        break;
    case NotAFileCase::linkToZeros:
        std::filesystem::create_symlink("/dev/zero", mission);
        break;
    case NotAFileCase::linkToNothing:
        std::filesystem::create_symlink("/dev/null", mission);
        break;
    case NotAFileCase::socket: {
        // Binding creates the socket's entry in the folder, and the entry stays when the
        // descriptor is closed. The program thus meets a socket file that nobody listens on.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Strictly less, so that the terminating zero written by strcpy fits too.
        ASSERT_LT(mission.string().size(), sizeof address.sun_path);
        std::strcpy(address.sun_path, mission.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);
        break;
    }
    case NotAFileCase::windowsDevice:
        break;
    }
    // Counted after the set-up, since most kinds have put an entry there themselves: with a FIFO
    // the count must be 1 before and after the run, with a device name 0.
    const auto entriesBefore = std::distance(std::filesystem::directory_iterator(dir.path()),
                                             std::filesystem::directory_iterator());

    const RunResult result = runOn(c.argument);
    // A device does not lie in the test folder, so its row names the path to expect.
    const std::string shown = windowsCase ? c.shownAs : shownPath(dir, c.argument);
    EXPECT_EQ(result.out, failureOutput("Cannot open file \"" + shown + "\". " +
                                        shownSystemText(c.systemError)));
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              entriesBefore)
        << "nothing may be created";
}

// Wine names a device by the name it was given, extension dropped (nul.dat is \\.\nul).
INSTANTIATE_TEST_SUITE_P(
    Table, NotAFile,
    ::testing::Values(NotAFileCase{"FifoWithoutAWriter", NotAFileCase::fifo, "hill.dat", ""},
                      NotAFileCase{"FifoWithAWriter", NotAFileCase::fifoWithWriter, "hill.dat", ""},
                      NotAFileCase{"LinkToDevZero", NotAFileCase::linkToZeros, "hill.dat", ""},
                      NotAFileCase{"LinkToDevNull", NotAFileCase::linkToNothing, "hill.dat", ""},
                      // A socket cannot be opened at all, and the system says so.
                      NotAFileCase{"Socket", NotAFileCase::socket, "hill.dat", "", ENXIO},
                      NotAFileCase{"Nul", NotAFileCase::windowsDevice, "NUL", "\\\\.\\NUL"},
                      NotAFileCase{"NulWithAnExtension", NotAFileCase::windowsDevice, "nul.dat",
                                   "\\\\.\\nul"},
                      NotAFileCase{"Aux", NotAFileCase::windowsDevice, "AUX", "\\\\.\\AUX"},
                      NotAFileCase{"Com1", NotAFileCase::windowsDevice, "COM1", "\\\\.\\COM1"},
                      NotAFileCase{"Com1WithAnExtension", NotAFileCase::windowsDevice, "com1.dat",
                                   "\\\\.\\com1"}),
    ByName());

// When the working folder has been removed, there is no full path to show: the message shows
// the path as it was given.
class RemovedWorkingFolder : public FailureRun,
                             public ::testing::WithParamInterface<const char*> {};

// This calls runProgram directly, because runOn would set the working directory back to the test
// folder.
TEST_P(RemovedWorkingFolder, ShowsThePathAsGiven) {
    if (testingWindowsProgram()) {
        GTEST_SKIP() << "a removed working folder is a POSIX matter";
    }
    const std::filesystem::path gone = dir / "gone";
    std::filesystem::create_directory(gone);
    RunOptions options;
    options.workingDirectory = gone;
    options.removeWorkingDirectory = true;
    const RunResult result = runProgram({GetParam()}, options);
    EXPECT_EQ(result.out, failureOutput(std::string("Cannot open file \"") + GetParam() + "\". " +
                                        shownSystemText(ENOENT)));
    EXPECT_EQ(result.exitStatus, 0);
    // Confirms that the folder really was gone for the run and that the program did not bring it
    // back.
    EXPECT_FALSE(std::filesystem::exists(gone));
}

// The last two would lose their "maps/.." or "./" if the program tidied up the path before showing
// it.
INSTANTIATE_TEST_SUITE_P(Paths, RemovedWorkingFolder,
                         ::testing::Values("nofile", "maps/../hill.dat", "./hill.dat"));

// The land chunk is short but consistent with its length, so the repair succeeds and the failure
// comes with the picture, which needs 1920 * 696 = 1336320 pixel bytes where 1000 are present.
TEST_F(FailureRun, FixedMissionWithTooLittleLandDataWritesNoPicture) {
    // A picture read from before the start of the copy would be made of the wrong bytes.
    MissionParts parts;
    parts.form = MissionForm::fixed;
    parts.land.pixels.resize(1000);
    const std::string mission = buildMission(parts);
    failsWith(mission, "Stream read error");
    // Compared with the complete copy and not with partialCopy: the repair has finished, so the
    // size field must have its new value.
    EXPECT_SAME_BYTES(file("hill.dat._at"), expectedRepairedCopy(parts, "", kSampleRepairedText));
    EXPECT_FALSE(exists("hill.dat.bmp"));
}

// The land part is reset to its default value. The outcome is that of the test before: a complete
// repaired copy, a read error and no picture.
TEST_F(FailureRun, FixedMissionWithEmptyLandChunkWritesNoPicture) {
    MissionParts parts;
    parts.form = MissionForm::fixed;
    parts.land = {};
    const std::string mission = buildMission(parts);
    failsWith(mission, "Stream read error");
    EXPECT_SAME_BYTES(file("hill.dat._at"), expectedRepairedCopy(parts, "", kSampleRepairedText));
    EXPECT_FALSE(exists("hill.dat.bmp"));
}

// Outputs that already exist as something the program must not, or cannot, overwrite.
struct BlockedOutputCase : NamedRow {
    // The output's name in the test folder, either the repaired copy or the picture;
    // repairedCopyComplete has to agree with it, false for the first and true for the second.
    const char* blockedPath;
    enum Kind {
        symlinkToMission,
        hardLinkToMission,
        symlinkToRepairedCopy,
        folder,
        fifo,
        linkToDevice, // /dev/null; a device to the Windows program too
    } kind;
    bool repairedCopyComplete; // the failure comes at the picture, after the repair
};

class BlockedOutput : public FailureRun, public ::testing::WithParamInterface<BlockedOutputCase> {};

TEST_P(BlockedOutput, CannotBeCreatedAndTheMissionStaysIntact) {
    const BlockedOutputCase& c = GetParam();
    if (c.kind == BlockedOutputCase::fifo && testingWindowsProgram()) {
        GTEST_SKIP() << "FIFOs are a POSIX matter";
    }
    const MissionParts parts;
    const std::string mission = buildMission(parts);
    // The mission must exist before the set-up below, as a hard link cannot be made to a missing
    // file. failsWith writes the same bytes once more.
    writeMission("hill.dat", mission);
    switch (c.kind) {
    case BlockedOutputCase::symlinkToMission:
        // A relative target is looked up from the folder that holds the link, so this leads to the
        // mission beside it.
        std::filesystem::create_symlink("hill.dat", dir / c.blockedPath);
        break;
    case BlockedOutputCase::hardLinkToMission:
        std::filesystem::create_hard_link(dir / "hill.dat", dir / c.blockedPath);
        break;
    case BlockedOutputCase::symlinkToRepairedCopy:
        // The link leads nowhere when it is made. Its target appears during the run, when the
        // program creates the repaired copy, and by the time of the picture the link leads to that
        // copy.
        std::filesystem::create_symlink("hill.dat._at", dir / c.blockedPath);
        break;
    case BlockedOutputCase::folder:
        std::filesystem::create_directory(dir / c.blockedPath);
        break;
    case BlockedOutputCase::fifo:
        // Opened without waiting for a reader, and refused as not a file on a disk.
        ASSERT_EQ(mkfifo((dir / c.blockedPath).c_str(), 0600), 0);
        break;
    case BlockedOutputCase::linkToDevice:
        // What is written there is gone: never "OK!" with no picture behind it.
        std::filesystem::create_symlink("/dev/null", dir / c.blockedPath);
        break;
    }
    // EBUSY is for the links to the mission or the repaired copy: the output would be a file that
    // the run itself is using. On Windows its text is that of a sharing violation.
    const int systemError =
        c.kind == BlockedOutputCase::folder                                              ? EISDIR
        : c.kind == BlockedOutputCase::fifo || c.kind == BlockedOutputCase::linkToDevice ? ESPIPE
                                                                                         : EBUSY;
    failsWith(mission, "Cannot create file \"" + shownPath(dir, c.blockedPath) + "\". " +
                           shownSystemText(systemError));
    // When the picture is blocked, the copy has to be complete and unharmed, even where the
    // picture's name is a link to it. When the copy is blocked, the run must end before it gets to
    // the picture.
    if (c.repairedCopyComplete) {
        EXPECT_SAME_BYTES(file("hill.dat._at"),
                          expectedRepairedCopy(parts, "hill", kSampleRepairedText));
    } else {
        EXPECT_FALSE(exists("hill.dat.bmp"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BlockedOutput,
    ::testing::Values(
        BlockedOutputCase{"RepairedCopyIsSymlinkToMission", "hill.dat._at",
                          BlockedOutputCase::symlinkToMission, false},
        BlockedOutputCase{"RepairedCopyIsHardLinkToMission", "hill.dat._at",
                          BlockedOutputCase::hardLinkToMission, false},
        BlockedOutputCase{"RepairedCopyIsFolder", "hill.dat._at", BlockedOutputCase::folder, false},
        BlockedOutputCase{"PictureIsSymlinkToMission", "hill.dat.bmp",
                          BlockedOutputCase::symlinkToMission, true},
        BlockedOutputCase{"PictureIsHardLinkToMission", "hill.dat.bmp",
                          BlockedOutputCase::hardLinkToMission, true},
        BlockedOutputCase{"PictureIsSymlinkToRepairedCopy", "hill.dat.bmp",
                          BlockedOutputCase::symlinkToRepairedCopy, true},
        BlockedOutputCase{"PictureIsFolder", "hill.dat.bmp", BlockedOutputCase::folder, true},
        BlockedOutputCase{"RepairedCopyIsFifo", "hill.dat._at", BlockedOutputCase::fifo, false},
        BlockedOutputCase{"PictureIsFifo", "hill.dat.bmp", BlockedOutputCase::fifo, true},
        BlockedOutputCase{"RepairedCopyIsLinkToADevice", "hill.dat._at",
                          BlockedOutputCase::linkToDevice, false},
        BlockedOutputCase{"PictureIsLinkToADevice", "hill.dat.bmp", BlockedOutputCase::linkToDevice,
                          true}),
    ByName());

// Another program holds a file open, the way the program opens its mission. Windows lets
// nobody else open a file held without sharing, so the run fails at that file and leaves it
// as it was.
struct HeldFileCase : NamedRow {
    // Tells which file is held, and so how far the run gets: nothing is written, the old copy
    // stays, or the repair finishes and the old picture stays.
    enum Held { mission, repairedCopy, picture } held;
    const char* heldPath;
    const char* failure; // the start of the message on Windows
};

class HeldFile : public FailureRun, public ::testing::WithParamInterface<HeldFileCase> {
  protected:
    // Skipping in SetUp keeps the test bodies from running, so neither of the tests below has to
    // ask for the Windows program itself.
    void SetUp() override {
        if (!testingWindowsProgram()) {
            GTEST_SKIP() << "POSIX has no such holds: another program's open file neither stops "
                            "nor delays a run";
        }
    }
};

TEST_P(HeldFile, StopsTheRun) {
    const HeldFileCase& c = GetParam();
    const MissionParts parts;
    const std::string mission = buildMission(parts);
    writeMission("hill.dat", mission);
    const std::string before = "written before the run";
    // The held output needs contents of its own, by which the checks at the end can tell that it
    // was not touched. The mission already has its contents and must keep them.
    if (c.held != HeldFileCase::mission) {
        writeMission(c.heldPath, before);
    }
    RunningTool holder("hold-file", {c.heldPath}, dir.path());
    // The tool reports once it has the file. Without waiting for that line the program could get
    // to the file first and the run would succeed.
    ASSERT_EQ(holder.readLine(), "held");

    const auto start = std::chrono::steady_clock::now();
    const RunResult result = runOn("hill.dat");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_SAME_BYTES(file("hill.dat"), mission);
    EXPECT_EQ(result.out,
              failureOutput(std::string(c.failure) + " \"" + shownPath(dir, c.heldPath) + "\". " +
                            shownSystemText(EBUSY)));
    // The limit is 100 ms below the 2 s of retries, to allow for inexact timing. A program that
    // gave up at the first refusal would end far sooner.
    EXPECT_GE(waited, std::chrono::milliseconds(1900)) << "the file is tried again for 2 s";
    switch (c.held) {
    case HeldFileCase::mission:
        EXPECT_FALSE(exists("hill.dat._at")) << "nothing may be written";
        EXPECT_FALSE(exists("hill.dat.bmp"));
        break;
    case HeldFileCase::repairedCopy:
        EXPECT_EQ(file("hill.dat._at"), before);
        EXPECT_FALSE(exists("hill.dat.bmp"));
        break;
    case HeldFileCase::picture:
        EXPECT_SAME_BYTES(file("hill.dat._at"),
                          expectedRepairedCopy(parts, "hill", kSampleRepairedText));
        EXPECT_EQ(file("hill.dat.bmp"), before);
        break;
    }
}

// Virus scanners, indexers and sync clients hold a new file for a moment: a file released
// within the program's bounded wait does not stop the run.
TEST_P(HeldFile, ReleasedAfterAMomentTheRunGoesOn) {
    const HeldFileCase& c = GetParam();
    const MissionParts parts;
    const std::string mission = buildMission(parts);
    writeMission("hill.dat", mission);
    if (c.held != HeldFileCase::mission) {
        writeMission(c.heldPath, "written before the run");
    }
    // Held by pointer so that the thread below can end the tool, and with it the hold, while this
    // thread is waiting for the program.
    auto holder = std::make_unique<RunningTool>("hold-file", std::vector<std::string>{c.heldPath},
                                                dir.path());
    ASSERT_EQ(holder->readLine(), "held");
    // The release needs a thread of its own because runOn does not return until the program has
    // ended. 700 ms is long enough for the program to meet the held file and well within its 2 s
    // of retries. The thread starts after the last ASSERT, so no early return can leave it
    // unjoined.
    std::thread releaser([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        holder.reset();
    });
    const RunResult result = runOn("hill.dat");
    // Joined before `holder` goes out of scope, as the thread refers to it; destroying a thread
    // that is still joinable would also end the whole test program.
    releaser.join();
    EXPECT_EQ(result.out, kOkOutput);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_SAME_BYTES(file("hill.dat"), mission);
    // The old text in a held output must be replaced completely, so both outputs are compared from
    // the first byte to the last.
    EXPECT_SAME_BYTES(file("hill.dat._at"),
                      expectedRepairedCopy(parts, "hill", kSampleRepairedText));
    EXPECT_SAME_BYTES(file("hill.dat.bmp"), expectedPicture(parts.land));
}

// The wording depends on what the program wants of the file: the mission is opened, the two
// outputs are created.
INSTANTIATE_TEST_SUITE_P(Table, HeldFile,
                         ::testing::Values(HeldFileCase{"Mission", HeldFileCase::mission,
                                                        "hill.dat", "Cannot open file"},
                                           HeldFileCase{"RepairedCopy", HeldFileCase::repairedCopy,
                                                        "hill.dat._at", "Cannot create file"},
                                           HeldFileCase{"Picture", HeldFileCase::picture,
                                                        "hill.dat.bmp", "Cannot create file"}),
                         ByName());

// A limit on the size of a file stands in for a full disk. It does not hinder reading the much
// larger mission, which the test has written beforehand.
TEST_F(FailureRun, DiskFullWhileWritingTheRepairedCopyIsAWriteError) {
    const MissionParts parts;
    const std::string mission = buildMission(parts);
    RunOptions options;
    // The "AUTH" body takes up the bytes from 68 to 2068 of the copy, so the limit falls after 932
    // of its 2000 bytes.
    options.fileSizeLimit = 1000; // inside the "AUTH" body
    failsWith(mission, "Stream write error", options);
    // Unlike a read error, which leaves out the whole unfinished piece, a write error leaves what
    // still fitted: exactly 1000 bytes, with the mission's old size field.
    EXPECT_SAME_BYTES(file("hill.dat._at"), partialCopy(parts, mission, 1000));
    EXPECT_FALSE(exists("hill.dat.bmp"));
}

} // namespace
