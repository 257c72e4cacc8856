// The code-page cases (see code_page_cases.h).
#include "tests/support/code_page_cases.h"

#include "tests/support/code_pages.h"

#include <string_view>

namespace missionfix::testing {

namespace {

constexpr unsigned W = 1252;         // Western
constexpr unsigned J = 932;          // Japanese, double-byte
constexpr unsigned CentralEu = 1250; // Central European
constexpr unsigned Cyrillic = 1251;
constexpr unsigned Gbk = 936;  // simplified Chinese, double-byte
constexpr unsigned Uhc = 949;  // Korean, double-byte
constexpr unsigned Big5 = 950; // traditional Chinese, double-byte
constexpr unsigned Utf8 = 65001;

} // namespace

const std::vector<ConversionCase>& conversionCases() {
    static const std::vector<ConversionCase> cases = {
        {"Empty", W, "", "", true},
        {"Ascii", W, "C:\\maps\\hill.dat", "C:\\maps\\hill.dat", true},
        {"LatinOne", W, "José/Café", "Jos\xE9/Caf\xE9", true},
        {"Between0x80And0x9F", W, "€‚Ÿ", "\x80\x82\x9F", true},
        // The five bytes code page 1252 gives no character stand for the control characters
        // of the same numbers.
        {"ControlCharactersOfTheFiveGaps", W, "\u0081\u008D\u008F\u0090\u009D",
         "\x81\x8D\x8F\x90\x9D", true},
        // A lookalike would name another file: Ł is not L, ź is not z, Ａ is not A.
        {"NoLookalike", W, "Łódź Ａ",
         "?\xF3"
         "d? ?",
         false},
        {"Cyrillic", W, "Карта", "?????", false},
        {"SurrogatePairIsOneCharacter", W, "a🗺b🗺", "a?b?", false},
        {"LoneSurrogate", W,
         "a\xED\xA0\xBD"
         "b",
         "a?b", false},
        {"ByteThatStartsNoCharacter", W, "a\x80z", "a?z", false},
        {"DoubleByteCharacters", J, "地図", "\x92\x6E\x90\x7D", true},
        {"TrailByteIsABackslash", J, "表.dat", "\x95\x5C.dat", true},
        {"TrailByteIsAVerticalBar", J, "ポ|ソ", "\x83\x7C|\x83\x5C", true},
        {"DoubleBytePageLacksLatin", J, "Łódź地", "??d?\x92\x6E", false},
        {"DoubleBytePageLacksEmoji", J, "🗺図", "?\x90\x7D", false},
        {"CentralEuropean", CentralEu, "Łódź Ąęść", "\xA3\xF3\x64\x9F \xA5\xEA\x9C\xE6", true},
        // Ã would be A.
        {"CentralEuropeanHasNoLookalike", CentralEu, "Ã€", "?\x80", false},
        {"CentralEuropeanLacksCyrillic", CentralEu, "Łó Карта", "\xA3\xF3 ?????", false},
        {"CyrillicPage", Cyrillic, "Карта Ёё", "\xCA\xE0\xF0\xF2\xE0 \xA8\xB8", true},
        // ó would be o.
        {"CyrillicPageLacksLatin", Cyrillic, "Łódź Карта", "??d? \xCA\xE0\xF0\xF2\xE0", false},
        {"SimplifiedChinese", Gbk, "地图", "\xB5\xD8\xCD\xBC", true},
        {"SimplifiedChineseLacksHangul", Gbk, "지图", "?\xCD\xBC", false},
        {"Korean", Uhc, "지도", "\xC1\xF6\xB5\xB5", true},
        // The simplified 图 would be the traditional 圖.
        {"KoreanLacksSimplifiedChinese", Uhc, "图지", "?\xC1\xF6", false},
        {"TraditionalChinese", Big5, "地圖", "\xA6\x61\xB9\xCF", true},
        {"TraditionalChineseTrailByteIsABackslash", Big5, "許功.dat", "\xB3\x5C\xA5\x5C.dat", true},
        {"TraditionalChineseLacksSimplified", Big5, "图圖", "?\xB9\xCF", false},
        {"Utf8HoldsEveryCharacter", Utf8, "Łódź 地図 🗺", "Łódź 地図 🗺", true},
        // As Windows converts to UTF-8: a surrogate without its partner is U+FFFD.
        {"Utf8LoneSurrogate", Utf8,
         "a\xED\xA0\xBD"
         "b",
         "a\xEF\xBF\xBD"
         "b",
         true},
    };
    return cases;
}

const std::vector<CutCase>& cutCases() {
    static const std::vector<CutCase> cases = {
        {"Shorter", W, "hill", "hill"},
        {"Empty", W, "", ""},
        {"Exactly", W, std::string(32, 'a'), std::string(32, 'a')},
        {"Longer", W, std::string(40, 'a'), std::string(32, 'a')},
        // 40 characters of two UTF-8 bytes each, one byte each in the page.
        {"LatinOneCountsOneByteEach", W, repeated("é", 40), std::string(32, '\xE9')},
        {"EachLackingCharacterIsOneByte", W, repeated("🗺Л", 20), std::string(32, '?')},
        {"CyrillicCountsOneByteEach", Cyrillic, repeated("Карта", 8),
         repeated("\xCA\xE0\xF0\xF2\xE0", 7).substr(0, 32)},
        {"BetweenDoubleByteCharacters", J, repeated("地図", 9), repeated("\x92\x6E\x90\x7D", 8)},
        {"BetweenSimplifiedChineseCharacters", Gbk, repeated("地图", 9),
         repeated("\xB5\xD8\xCD\xBC", 8)},
        {"BetweenKoreanCharacters", Uhc, repeated("지도", 9), repeated("\xC1\xF6\xB5\xB5", 8)},
        // A character that does not fit whole is left out: no lead byte alone at the end.
        {"InsideADoubleByteCharacter", J, std::string("a") + repeated("表", 20),
         std::string("a") + repeated("\x95\x5C", 15)},
        {"InsideATraditionalChineseCharacter", Big5, std::string("a") + repeated("許", 20),
         std::string("a") + repeated("\xB3\x5C", 15)},
        {"InsideAUtf8Character", Utf8, std::string("a") + repeated("地", 20),
         std::string("a") + repeated("地", 10)},
    };
    return cases;
}

} // namespace missionfix::testing
