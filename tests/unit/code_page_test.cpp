// Text in a code page: one '?' for each character the page lacks and never a lookalike, the cut
// at a byte count, and the exact conversion, in code page 1252 and a double-byte code page.
#include "gtest/gtest.h"

#include "tests/support/code_pages.h"
#include "text/code_page.h"

#include <optional>
#include <string>

namespace {

using missionfix::testing::codePage1252;
using missionfix::testing::doubleByteCodePage;
using missionfix::testing::repeated;
using missionfix::testing::utf8CodePage;
using missionfix::text::CodePage;
using missionfix::text::toCodePage;
using missionfix::text::toCodePageExactly;

enum class Page { cp1252, doubleByte, utf8 };

const CodePage& pageOf(Page page) {
    switch (page) {
    case Page::cp1252:
        return codePage1252();
    case Page::doubleByte:
        return doubleByteCodePage();
    case Page::utf8:
        break;
    }
    return utf8CodePage();
}

struct ConversionCase {
    const char* name;
    Page page;
    std::string text;
    std::string bytes; // with '?' for each character the page lacks
    bool exact;        // whether the page holds every character
};

void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name;
}

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesOneQuestionMarkPerLackingCharacter) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(toCodePage(c.text, pageOf(c.page)), c.bytes);
}

TEST_P(Conversion, IsExactOnlyWhenThePageHoldsEveryCharacter) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(toCodePageExactly(c.text, pageOf(c.page)),
              c.exact ? std::optional<std::string>(c.bytes) : std::nullopt);
}

constexpr auto W = Page::cp1252;
constexpr auto J = Page::doubleByte;
constexpr auto U = Page::utf8;

INSTANTIATE_TEST_SUITE_P(
    Table, Conversion,
    ::testing::Values(
        ConversionCase{"Empty", W, "", "", true},
        ConversionCase{"Ascii", W, "C:\\maps\\hill.dat", "C:\\maps\\hill.dat", true},
        ConversionCase{"LatinOne", W, "José/Café", "Jos\xE9/Caf\xE9", true},
        ConversionCase{"Between0x80And0x9F", W, "€‚Ÿ", "\x80\x82\x9F", true},
        // A lookalike would name another file: Ł is not L, ź is not z, Ａ is not A.
        ConversionCase{"NoLookalike", W, "Łódź Ａ",
                       "?\xF3"
                       "d? ?",
                       false},
        ConversionCase{"Cyrillic", W, "Карта", "?????", false},
        ConversionCase{"SurrogatePairIsOneCharacter", W, "a🗺b🗺", "a?b?", false},
        ConversionCase{"LoneSurrogate", W,
                       "a\xED\xA0\xBD"
                       "b",
                       "a?b", false},
        ConversionCase{"ByteThatStartsNoCharacter", W, "a\x80z", "a?z", false},
        ConversionCase{"DoubleByteCharacters", J, "地図", "\x92\x6E\x90\x7D", true},
        ConversionCase{"TrailByteIsABackslash", J, "表.dat", "\x95\x5C.dat", true},
        ConversionCase{"TrailByteIsAVerticalBar", J, "ポ|ソ", "\x83\x7C|\x83\x5C", true},
        ConversionCase{"DoubleBytePageLacksLatin", J, "Łódź地", "??d?\x92\x6E", false},
        ConversionCase{"DoubleBytePageLacksEmoji", J, "🗺図", "?\x90\x7D", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct CutCase {
    const char* name;
    Page page;
    std::string text;
    std::string bytes; // the first 32 bytes in the page
};

void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name;
}

// The "NAME" chunk holds 32 bytes: the name is cut in the page's bytes, not its characters.
class CutAtThirtyTwoBytes : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtThirtyTwoBytes, CountsThePagesBytes) {
    const CutCase& c = GetParam();
    EXPECT_EQ(toCodePage(c.text, pageOf(c.page), 32), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CutAtThirtyTwoBytes,
    ::testing::Values(
        CutCase{"Shorter", W, "hill", "hill"}, CutCase{"Empty", W, "", ""},
        CutCase{"Exactly", W, std::string(32, 'a'), std::string(32, 'a')},
        CutCase{"Longer", W, std::string(40, 'a'), std::string(32, 'a')},
        // 40 characters of two UTF-8 bytes each, one byte each in the page.
        CutCase{"LatinOneCountsOneByteEach", W, repeated("é", 40), std::string(32, '\xE9')},
        CutCase{"EachLackingCharacterIsOneByte", W, repeated("🗺Л", 20), std::string(32, '?')},
        CutCase{"BetweenDoubleByteCharacters", J, repeated("地図", 9),
                repeated("\x92\x6E\x90\x7D", 8)},
        // A character that does not fit whole is left out: no lead byte alone at the end.
        CutCase{"InsideADoubleByteCharacter", J, "a" + repeated("表", 20),
                "a" + repeated("\x95\x5C", 15)},
        CutCase{"InsideAUtf8Character", U, "a" + repeated("地", 20), "a" + repeated("地", 10)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
