// UTF-8 inside the program, UTF-16 for Windows, and back unchanged.
#include "gtest/gtest.h"

#include "tests/support/named_rows.h"
#include "text/utf.h"

#include <string>

namespace {

using missionfix::testing::ByName;
using missionfix::testing::NamedRow;
using missionfix::text::lastCharacters;
using missionfix::text::toUtf16;
using missionfix::text::toUtf8;

// UTF-8 and the UTF-16 it stands for.
struct TextCase : NamedRow {
    // Holds raw bytes, not necessarily valid UTF-8: some rows encode an unpaired surrogate in
    // three bytes, and the rows of InvalidUtf8 are malformed on purpose.
    std::string utf8;
    std::u16string utf16;
};

// A row belongs here only if the conversion loses nothing. Malformed bytes go to InvalidUtf8,
// since different ones become the same U+FFFD and cannot come back.
class BothWays : public ::testing::TestWithParam<TextCase> {};

TEST_P(BothWays, ConvertAndComeBackUnchanged) {
    const TextCase& c = GetParam();
    // Each direction is held against the literal as well as against the other, because two
    // mistakes that cancel out would pass a round trip alone.
    EXPECT_EQ(toUtf16(c.utf8), c.utf16);
    EXPECT_EQ(toUtf8(c.utf16), c.utf8);
    EXPECT_EQ(toUtf8(toUtf16(c.utf8)), c.utf8);
}

// The surrogate 0xD83D splits into the bits 1101, 100000 and 111101, which gives ED A0 BD. In
// LowBeforeHigh the two halves stand in the wrong order, so they must stay two sequences of three
// bytes and not join into one of four. The literal before "b" is split because a hex escape would
// take the b as another digit.
INSTANTIATE_TEST_SUITE_P(
    Table, BothWays,
    ::testing::Values(
        TextCase{"Empty", "", u""}, TextCase{"Ascii", "C:\\maps\\hill.dat", u"C:\\maps\\hill.dat"},
        TextCase{"TwoBytes", "Łódź", u"Łódź"}, TextCase{"Cyrillic", "Карты", u"Карты"},
        TextCase{"ThreeBytes", "地図\u3000", u"地図\u3000"},
        TextCase{"LastOfEachLength", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
                 u"\u007F\u07FF\uFFFF\U0010FFFF"},
        TextCase{"SurrogatePair", "🗺", u"\U0001F5FA"},
        // Windows names may hold a surrogate without its partner: it keeps its three bytes.
        TextCase{"LoneHighSurrogate",
                 "a\xED\xA0\xBD"
                 "b",
                 std::u16string{u'a', 0xD83D, u'b'}},
        TextCase{"LoneLowSurrogate", "\xED\xBF\xBA", std::u16string{0xDFFA}},
        TextCase{"LowBeforeHigh", "\xED\xBF\xBA\xED\xA0\xBD", std::u16string{0xDFFA, 0xD83D}}),
    ByName());

class InvalidUtf8 : public ::testing::TestWithParam<TextCase> {};

// Each byte that starts no valid sequence is one replacement character; what follows it is
// read afresh.
TEST_P(InvalidUtf8, BecomesReplacementCharacters) {
    EXPECT_EQ(toUtf16(GetParam().utf8), GetParam().utf16);
}

// In CutAtTheEnd, E5 asks for two more bytes and finds one, so it is replaced alone; 9C, read
// afresh, starts nothing and is replaced too. F4 90 80 80 would be U+110000, one past the last
// code point, and gives four replacements.
INSTANTIATE_TEST_SUITE_P(
    Table, InvalidUtf8,
    ::testing::Values(TextCase{"LoneContinuation", "a\x80z", u"a\uFFFDz"},
                      TextCase{"CutAtTheEnd", "ab\xE5\x9C", u"ab\uFFFD\uFFFD"},
                      TextCase{"CutByAscii",
                               "\xE5\x9C"
                               "a",
                               u"\uFFFD\uFFFDa"},
                      TextCase{"Overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      TextCase{"OverlongThreeBytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                      TextCase{"BeyondUnicode", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      TextCase{"NoSuchLeadByte", "\xF8\xFF", u"\uFFFD\uFFFD"}),
    ByName());

struct TailCase {
    std::string text;
    // Counted in characters; a count beyond the text's length gives the whole text, as "x" with 2
    // does.
    std::size_t count;
    std::string tail;
};

// GoogleTest finds this by the argument's type and shows the row readably in a failure; these rows
// carry no name.
void PrintTo(const TailCase& c, std::ostream* os) {
    *os << "\"" << c.text << "\", " << c.count;
}

class LastCharacters : public ::testing::TestWithParam<TailCase> {};

TEST_P(LastCharacters, CountCharactersNotBytes) {
    EXPECT_EQ(lastCharacters(GetParam().text, GetParam().count), GetParam().tail);
}

// The tail "dź" is two characters but three bytes. A map sign counts once though UTF-16 needs two
// units for it, and so does a lone surrogate's three bytes or a stray 0x80.
INSTANTIATE_TEST_SUITE_P(Table, LastCharacters,
                         ::testing::Values(TailCase{"hill.dat", 2, "at"}, TailCase{"x", 2, "x"},
                                           TailCase{"", 2, ""}, TailCase{"hill", 0, ""},
                                           TailCase{"Łódź", 2, "dź"}, TailCase{"地図", 2, "地図"},
                                           TailCase{"a🗺🗺", 2, "🗺🗺"},
                                           TailCase{"a🗺b", 2, "🗺b"},
                                           TailCase{"a\xED\xA0\xBD"
                                                    "b",
                                                    2,
                                                    "\xED\xA0\xBD"
                                                    "b"},
                                           TailCase{"ab\x80", 2, "b\x80"}));

} // namespace
