// Paths derived from the input path: mission name, repaired copy, land picture; and the
// repaired copy's last two characters as each code page counts them.
#include "gtest/gtest.h"

#include "mission/output_paths.h"
#include "tests/support/code_pages.h"
#include "tests/support/named_rows.h"

#include <tuple>

namespace {

using missionfix::landPicturePathOf;
using missionfix::missionNameOf;
using missionfix::repairedCopyPathOf;
using missionfix::testing::ByName;
using missionfix::testing::NamedRow;
using missionfix::text::CodePage;

enum class Page { cp1252, doubleByte, utf8, bytes };

const CodePage& pageOf(Page page) {
    switch (page) {
    case Page::cp1252:
        return missionfix::testing::codePage1252();
    case Page::doubleByte:
        return missionfix::testing::doubleByteCodePage();
    case Page::utf8:
        return missionfix::testing::utf8CodePage();
    case Page::bytes:
        break;
    }
    return missionfix::testing::bytesCodePage();
}

void PrintTo(Page page, std::ostream* os) {
    constexpr const char* kNames[] = {"code page 1252", "a double-byte code page", "UTF-8",
                                      "names as bytes"};
    *os << kNames[static_cast<int>(page)];
}

struct PathCase {
    std::string input, missionName, repairedCopy;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << "\"" << c.input << "\"";
}

// Paths of ASCII characters alone, which every code page holds the same: the rules of the
// extension and of the separators give the same paths under each of them.
class DerivedPaths : public ::testing::TestWithParam<std::tuple<PathCase, Page>> {};

TEST_P(DerivedPaths, FollowTheInputPath) {
    const auto& [c, page] = GetParam();
    EXPECT_EQ(missionNameOf(c.input), c.missionName);
    EXPECT_EQ(repairedCopyPathOf(c.input, pageOf(page)), c.repairedCopy);
    EXPECT_EQ(landPicturePathOf(c.input), c.input + ".bmp");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DerivedPaths,
    ::testing::Combine(
        ::testing::Values(
            PathCase{"D:\\maps\\hill.dat", "D:\\maps\\hill", "D:\\maps\\hill.dat._at"},
            PathCase{"hill", "hill", "hill._ll"}, PathCase{"x", "x", "x._x"},
            PathCase{".dat", "", ".dat._at"},
            PathCase{"C:\\a.b\\hill", "C:\\a.b\\hill", "C:\\a.b\\hill._ll"},
            PathCase{"/maps/a.b/hill", "/maps/a.b/hill", "/maps/a.b/hill._ll"},
            PathCase{"C:hill.x", "C:hill", "C:hill.x._.x"}, PathCase{"a.b:c", "a.b:c", "a.b:c._:c"},
            PathCase{"dir/", "dir/", "dir/._r/"}, PathCase{"hill.", "hill", "hill.._l."},
            PathCase{"", "", "._"}),
        ::testing::Values(Page::cp1252, Page::doubleByte, Page::utf8, Page::bytes)));

struct TailCase : NamedRow {
    Page page;
    std::string input;
    std::string repairedCopy;
};

// A path the code page holds ends in the fewest whole characters that take two bytes in the
// page; any other path in its last two characters. The path before them stays as it was
// given, and the end is always characters of the path itself.
class RepairedCopyTail : public ::testing::TestWithParam<TailCase> {};

TEST_P(RepairedCopyTail, CountsCharactersAsTheCodePageDoes) {
    const TailCase& c = GetParam();
    EXPECT_EQ(repairedCopyPathOf(c.input, pageOf(c.page)), c.repairedCopy);
}

constexpr auto W = Page::cp1252;
constexpr auto J = Page::doubleByte;

INSTANTIATE_TEST_SUITE_P(
    Table, RepairedCopyTail,
    ::testing::Values(
        TailCase{"Ascii", W, "C:\\maps\\hill.dat", "C:\\maps\\hill.dat._at"},
        TailCase{"HeldCharactersKeepTheirText", W, "C:\\Café", "C:\\Café._fé"},
        TailCase{"LackingCharacterMeansCharacters", W, "Łódź", "Łódź._dź"},
        TailCase{"SurrogatePairIsOneCharacter", W, "🗺🗺", "🗺🗺._🗺🗺"},
        TailCase{"LackingCharacterEarlierInThePath", W, "Карты\\hill.dat", "Карты\\hill.dat._at"},
        TailCase{"TrailByteBackslashIsNoSeparator", J, "表.dat", "表.dat._at"},
        TailCase{"DoubleByteCharacterCountsAsTwo", J, "地図", "地図._図"},
        TailCase{"DoubleBytePageLacksTheName", J, "Łódź", "Łódź._dź"},
        // The last two bytes would start inside a character: the end starts with that
        // character instead. Read from the second byte on, 表1 (95 5C 31) would end in a
        // backslash and 1, ソx (83 5C 78) likewise, ポx (83 7C 78) in a vertical bar, which no
        // name may hold, and 亜x (88 9F 78) in 毋 (9F 78), a character the name does not have.
        TailCase{"TrailByteBackslashStartsNoEnd", J, "表1", "表1._表1"},
        TailCase{"TrailByteBackslashOfAnotherCharacter", J, "maps\\ソx", "maps\\ソx._ソx"},
        TailCase{"TrailByteVerticalBarStartsNoEnd", J, "ポx", "ポx._ポx"},
        TailCase{"TrailByteThatLeadsAnotherCharacter", J, "亜x", "亜x._亜x"},
        TailCase{"DoubleByteCharacterAfterAsciiEndsAlone", J, "x亜", "x亜._亜"},
        TailCase{"OneDoubleByteCharacter", J, "表", "表._表"},
        TailCase{"AsciiAfterDoubleBytesCountsOneByteEach", J, "表12", "表12._12"},
        // Names as bytes, as POSIX systems hold them, end in their last two characters of
        // UTF-8, whatever the bytes each takes; a byte that is no part of a valid UTF-8
        // character counts as a character by itself.
        TailCase{"PosixNameEndsInTwoByteCharacter", Page::bytes, "Straße", "Straße._ße"},
        TailCase{"PosixNameOfTwoByteCharacters", Page::bytes, "Łódź", "Łódź._dź"},
        TailCase{"PosixNameEndsInThreeByteCharacters", Page::bytes, "maps/地図", "maps/地図._地図"},
        TailCase{"PosixNameOfAsciiAndThreeByteCharacter", Page::bytes, "hill-図", "hill-図._-図"},
        TailCase{"PosixNameEndsInFourByteCharacters", Page::bytes, "🗺🗺",
                 "🗺🗺._🗺🗺"},
        TailCase{"PosixNameOfFourByteCharacterAndAscii", Page::bytes, "a🗺b", "a🗺b._🗺b"},
        TailCase{"PosixNameOfOneCharacter", Page::bytes, "ß", "ß._ß"},
        TailCase{"PosixNameInLatin1EndsInItsBytes", Page::bytes,
                 "Stra\xDF"
                 "e",
                 "Stra\xDF"
                 "e._\xDF"
                 "e"},
        TailCase{"PosixNameEndingInAStrayContinuationByte", Page::bytes, "ße\x9F", "ße\x9F._e\x9F"},
        TailCase{"PosixNameEndingInACutCharacter", Page::bytes, "地図\xE5\x9B",
                 "地図\xE5\x9B._\xE5\x9B"},
        TailCase{"PosixNameOfAnInvalidByteAfterACharacter", Page::bytes, "地\xFF",
                 "地\xFF._地\xFF"},
        TailCase{"PosixNameOfAnOverlongSlash", Page::bytes, "a\xC0\xAF", "a\xC0\xAF._\xC0\xAF"},
        TailCase{"PosixNameOfALoneSurrogate", Page::bytes, "a\xED\xA0\xBD",
                 "a\xED\xA0\xBD._\xA0\xBD"},
        TailCase{"PosixNameBeyondUnicode", Page::bytes, "a\xF4\x90\x80\x80",
                 "a\xF4\x90\x80\x80._\x80\x80"},
        // Under UTF-8 as the ANSI code page a surrogate without its partner is held, as
        // U+FFFD: nothing goes through the code page and back, so the path keeps it.
        TailCase{"LoneSurrogateUnderUtf8StaysInThePath", Page::utf8,
                 "a\xED\xA0\xBD"
                 "b.dat",
                 "a\xED\xA0\xBD"
                 "b.dat._at"},
        // A character of three bytes in UTF-8 is one character of the end, whole.
        TailCase{"ThreeByteCharacterUnderUtf8", Page::utf8, "地図", "地図._図"}),
    ByName());

} // namespace
