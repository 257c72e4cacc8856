// Names in any language: the mission found by the name the user dropped, the outputs beside
// it, the "NAME" chunk in the ANSI code page, and console text readable in a console window
// while a file or a pipe gets the bytes it always had.
//
// The Windows program runs under wine with a UTF-8 locale: Unix names are UTF-8, and the
// ANSI code page is the locale's (1252 for English, 932 for Japanese).
#include "gtest/gtest.h"

#include "tests/e2e/e2e_support.h"
#include "tests/support/code_pages.h"
#include "tests/support/named_rows.h"

#include <cerrno>
#include <clocale>
#include <locale.h>

using namespace missionfix::testing;
using missionfix::samples::buildMission;
using missionfix::samples::MissionParts;

namespace {

class NamesRun : public MissionRun {
  protected:
    // Runs the program on a mission at `name` (folders made first) and checks the console,
    // the input, the repaired copy at `repairedName` with `nameChunk` and the picture.
    void repairsTo(const MissionParts& parts, const std::string& name,
                   const std::string& repairedName, const std::string& nameChunk,
                   const RunOptions& options = {}) {
        std::filesystem::create_directories(hostPath(dir, programPath(name)).parent_path());
        const std::string mission = buildMission(parts);
        writeMission(programPath(name), mission);
        const RunResult result = runOn(programPath(name), options);
        EXPECT_EQ(result.out, kOkOutput);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_SAME_BYTES(file(programPath(name)), mission) << "the mission must never change";
        EXPECT_SAME_BYTES(file(programPath(repairedName)),
                          expectedRepairedCopy(parts, nameChunk, kSampleRepairedText));
        EXPECT_SAME_BYTES(file(programPath(name + ".bmp")), expectedPicture(parts.land));
    }
};

std::string longFolders() {
    return std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
}

struct NameCase : NamedRow {
    std::string mission;         // with '/' between folders
    std::string windowsRepaired; // the repaired copy the Windows program writes; none for a
                                 // name that is no UTF-8, which only a POSIX system has
    std::string posixRepaired;   // the one a POSIX program writes, in characters of UTF-8
    std::string missionName;     // the mission name, before the code page and the cut at 32
};

class AnyName : public NamesRun, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AnyName, IsRepairedWithTheNameInTheCodePage) {
    if (!testingWindowsProgram()) {
        GTEST_SKIP() << "the program under test is not a Windows program: its names are bytes, "
                        "with no code page between (IsRepairedWithTheNameAsItsBytes)";
    }
    const NameCase& c = GetParam();
    if (c.windowsRepaired.empty()) {
        GTEST_SKIP() << "the name is no UTF-8: Windows names are UTF-16, and wine hands the "
                        "program UTF-8 names only";
    }
    repairsTo(MissionParts{}, c.mission, c.windowsRepaired,
              inAnsiCodePage(programPath(c.missionName)));
}

TEST_P(AnyName, IsRepairedWithTheNameAsItsBytes) {
    if (testingWindowsProgram()) {
        GTEST_SKIP() << "the program under test is a Windows program: its names are characters "
                        "in a code page (IsRepairedWithTheNameInTheCodePage)";
    }
    const NameCase& c = GetParam();
    repairsTo(MissionParts{}, c.mission, c.posixRepaired, c.missionName);
}

// On Windows "the last two characters" of a name the code page cannot hold are two
// characters, a surrogate pair counting as one; on POSIX systems names are bytes, and their
// last two characters those of UTF-8, whatever bytes each takes. A POSIX name need not be
// UTF-8: where its bytes are no valid UTF-8 character, each counts as a character by itself,
// and the "NAME" chunk keeps them all.
INSTANTIATE_TEST_SUITE_P(
    Table, AnyName,
    ::testing::Values(
        NameCase{"CyrillicFolder", "Карты/hill.dat", "Карты/hill.dat._at", "Карты/hill.dat._at",
                 "Карты/hill"},
        NameCase{"EmojiAndBlankInFolder", "my 🗺 maps/hill.dat", "my 🗺 maps/hill.dat._at",
                 "my 🗺 maps/hill.dat._at", "my 🗺 maps/hill"},
        NameCase{"IdeographicSpaceIsNoSeparator", "my\u3000map.dat", "my\u3000map.dat._at",
                 "my\u3000map.dat._at", "my\u3000map"},
        NameCase{"CodePageCharactersKeepTheirBytes", "José/Café.dat", "José/Café.dat._at",
                 "José/Café.dat._at", "José/Café"},
        NameCase{"LastTwoCharactersBeyondTheCodePage", "Łódź", "Łódź._dź", "Łódź._dź", "Łódź"},
        NameCase{"TwoByteCharacterInUtf8OneInTheCodePage", "Straße", "Straße._ße", "Straße._ße",
                 "Straße"},
        NameCase{"ThreeByteCharacters", "maps/地図", "maps/地図._地図", "maps/地図._地図",
                 "maps/地図"},
        NameCase{"SurrogatePairIsOneCharacter", "🗺🗺", "🗺🗺._🗺🗺",
                 "🗺🗺._🗺🗺", "🗺🗺"},
        NameCase{"Latin1IsNoUtf8", "maps/Gr\xFC\xDF", "", "maps/Gr\xFC\xDF._\xFC\xDF",
                 "maps/Gr\xFC\xDF"},
        NameCase{"CutCharacterAtTheEnd", "地図\xE5\x9B", "", "地図\xE5\x9B._\xE5\x9B",
                 "地図\xE5\x9B"},
        NameCase{"InvalidByteAfterACharacter", "地\xFF", "", "地\xFF._地\xFF", "地\xFF"},
        NameCase{"PathLongerThanWindowsOldLimit", longFolders() + "/hill.dat",
                 longFolders() + "/hill.dat._at", longFolders() + "/hill.dat._at",
                 longFolders() + "/hill"}),
    ByName());

TEST_F(NamesRun, FullPathLongerThanWindowsOldLimit) {
    const std::string name = longFolders() + "/Łódź.dat";
    std::filesystem::create_directories(hostPath(dir, programPath(name)).parent_path());
    const MissionParts parts;
    writeMission(programPath(name), buildMission(parts));
    const std::string full = shownPath(dir, programPath(name));
    ASSERT_GT(full.size(), 300u);
    const RunResult result = runProgram({full});
    EXPECT_EQ(result.out, kOkOutput);
    EXPECT_SAME_BYTES(file(programPath(name + "._at")),
                      expectedRepairedCopy(parts, inAnsiCodePage(full.substr(0, full.size() - 4)),
                                           kSampleRepairedText));
    EXPECT_SAME_BYTES(file(programPath(name + ".bmp")), expectedPicture(parts.land));
}

TEST_F(NamesRun, LongPathInMessagesIsTheOrdinaryFullPath) {
    const std::string name = longFolders() + "/missing.dat";
    std::filesystem::create_directories(hostPath(dir, programPath(name)).parent_path());
    const RunResult result = runOn(programPath(name));
    EXPECT_EQ(result.out, failureOutput("Cannot open file \"" + shownPath(dir, programPath(name)) +
                                        "\". " + shownSystemText(ENOENT)));
    EXPECT_EQ(result.exitStatus, 0);
}

// An 8-bit command line would hand over "Lódz.dat" for "Łódź.dat" (the code page's
// lookalikes), and the mission beside it would be repaired instead.
TEST_F(NamesRun, LookalikeNeighbourIsNeverTouched) {
    if (!testingWindowsProgram()) {
        GTEST_SKIP() << "the program under test is not a Windows program: it is given the "
                        "name's bytes, with no 8-bit command line that could change them";
    }
    MissionParts neighbour;
    neighbour.textBody = "[rules]\nTurn=100\nthe other mission\n";
    const std::string neighbourBytes = buildMission(neighbour);
    writeMission("Lódz.dat", neighbourBytes);

    repairsTo(MissionParts{}, "Łódź.dat", "Łódź.dat._at", inAnsiCodePage("Łódź"));
    EXPECT_SAME_BYTES(file("Lódz.dat"), neighbourBytes);
    EXPECT_FALSE(exists("Lódz.dat._at"));
    EXPECT_FALSE(exists("Lódz.dat.bmp"));
}

// Code page 932 holds Japanese in two bytes, the second of which may be a backslash (95 5C is
// 表): names it can hold keep the bytes and output names they always had.
class CodePage932 : public NamesRun {
  protected:
    void SetUp() override {
        if (!testingWindowsProgram()) {
            GTEST_SKIP() << "code pages are Windows' own";
        }
        const locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", nullptr);
        ASSERT_NE(japanese, locale_t{}) << "the locale ja_JP.UTF-8 is missing here; "
                                           "scripts/test-windows.sh generates it";
        freelocale(japanese);
        japanese_.environment = {"LC_ALL=ja_JP.UTF-8"};
    }
    RunOptions japanese_;
};

struct JapaneseNameCase : NamedRow {
    std::string mission;
    std::string repaired;
    std::string nameChunk; // the mission name in code page 932
    // A folder that is there before the run, and must stay empty.
    std::string folderBefore;
};

class JapaneseName : public CodePage932, public ::testing::WithParamInterface<JapaneseNameCase> {};

TEST_P(JapaneseName, EndsTheRepairedNameInWholeCharacters) {
    const JapaneseNameCase& c = GetParam();
    if (!c.folderBefore.empty()) {
        std::filesystem::create_directory(hostPath(dir, c.folderBefore));
    }
    repairsTo(MissionParts{}, c.mission, c.repaired, c.nameChunk, japanese_);
    if (!c.folderBefore.empty()) {
        EXPECT_TRUE(std::filesystem::is_empty(hostPath(dir, c.folderBefore)))
            << "nothing may be written into " << c.folderBefore;
    }
}

// Code page 932 holds these names in two bytes a character, and the repaired copy's name ends
// in the name's last two bytes in that page, in whole characters. Starting at a trail byte, the
// end would be a backslash (表 is 95 5C, ソ 83 5C), a vertical bar (ポ is 83 7C) or the lead
// byte of another character (亜 is 88 9F: 9F 78 is 毋).
INSTANTIATE_TEST_SUITE_P(
    Table, JapaneseName,
    ::testing::Values(
        JapaneseNameCase{"SecondByteBackslashIsNoSeparator", "表.dat", "表.dat._at", "\x95\x5C",
                         ""},
        JapaneseNameCase{"DoubleByteCharacterCountsAsTwoBytes", "地図", "地図._図",
                         "\x92\x6E\x90\x7D", ""},
        JapaneseNameCase{"TrailByteBackslash", "表1", "表1._表1",
                         "\x95\x5C"
                         "1",
                         ""},
        JapaneseNameCase{"TrailByteBackslashBeforeALetter", "ソx", "ソx._ソx", "\x83\x5Cx", ""},
        JapaneseNameCase{"TrailByteVerticalBar", "ポx", "ポx._ポx", "\x83\x7Cx", ""},
        JapaneseNameCase{"TrailByteThatLeadsAnotherCharacter", "亜x", "亜x._亜x", "\x88\x9Fx", ""},
        // The folder that a tail read from the trail byte on would have written into.
        JapaneseNameCase{"FolderNamedLikeTheOldTailStaysEmpty", "表1", "表1._表1",
                         "\x95\x5C"
                         "1",
                         "表1._"},
        // The "NAME" chunk's 32 bytes end in a whole character: a, then fifteen あ (82 A0) and
        // a zero, never a lead byte 82 alone at the end.
        JapaneseNameCase{"NameChunkEndsInAWholeCharacter", "a" + repeated("あ", 20) + ".dat",
                         "a" + repeated("あ", 20) + ".dat._at", "a" + repeated("\x82\xA0", 15),
                         ""}),
    ByName());

class ConsoleText : public MissionRun {
  protected:
    // A mission that is not there, in a folder whose name code page 1252 holds only in part.
    const std::string missing = programPath("Łódź/Café.dat");
    void SetUp() override {
        std::filesystem::create_directories(hostPath(dir, programPath("Łódź")));
    }
    std::string failureMessage() const {
        return "Cannot open file \"" + shownPath(dir, missing) + "\". " + shownSystemText(ENOENT);
    }
};

TEST_F(ConsoleText, PipeGetsTheCodePageBytes) {
    if (!testingWindowsProgram()) {
        GTEST_SKIP() << "the program under test is not a Windows program: it writes the "
                        "name's bytes as they are, with no code page between";
    }
    const RunResult result = runOn(missing);
    EXPECT_EQ(result.out, failureOutput(inAnsiCodePage(failureMessage())));
    EXPECT_EQ(result.exitStatus, 0);
}

// Wine gives a program whose standard handles are a terminal a console, as Windows gives one
// to a program dropped onto in Explorer.
TEST_F(ConsoleText, ConsoleShowsThePathAsWrittenAndTakesTheAnswer) {
    RunOptions options;
    options.standardOutput = RunOptions::Output::terminal;
    options.typeInputAfter = "(close this window)";
    options.standardInput = "5\r\n"; // Enter, as a console and a terminal each take it
    const RunResult result = runOn(missing, options);
    EXPECT_NE(result.out.find("FAIL:" + failureMessage()), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("(close this window)"), std::string::npos);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitStatus, 0);
}

} // namespace
