// The tests' code pages (see code_pages.h).
#include "tests/support/code_pages.h"

#include "text/utf.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

namespace missionfix::testing {

namespace {

// The one character of UTF-8 text, or nothing when it holds several or none.
std::optional<char16_t> singleUnit(std::string_view character) {
    const std::u16string units = text::toUtf16(character);
    return units.size() == 1 ? std::optional<char16_t>(units.front()) : std::nullopt;
}

std::string utf8Of(char16_t unit) {
    return text::toUtf8(std::u16string(1, unit));
}

// Code page 1252 is Latin-1 but for 0x80 to 0x9F, where it holds these characters; the five
// bytes it gives none stand for the control characters of the same numbers, both ways, as
// Windows converts them.
constexpr std::array<char16_t, 32> kCodePage1252From0x80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

class CodePage1252 final : public text::CodePage {
  public:
    std::optional<std::string> characterBytes(std::string_view character) const override {
        const std::optional<char16_t> unit = singleUnit(character);
        if (!unit) {
            return std::nullopt;
        }
        if (*unit < 0x80 || (*unit >= 0xA0 && *unit <= 0xFF)) {
            return std::string(1, static_cast<char>(*unit));
        }
        const auto* found =
            std::find(kCodePage1252From0x80.begin(), kCodePage1252From0x80.end(), *unit);
        if (found == kCodePage1252From0x80.end()) {
            return std::nullopt;
        }
        return std::string(1, static_cast<char>(0x80 + (found - kCodePage1252From0x80.begin())));
    }
};

using Characters = std::span<const std::pair<std::string_view, std::string_view>>;

// ASCII, and the characters listed, in the bytes listed.
class ListedCharactersPage final : public text::CodePage {
  public:
    explicit ListedCharactersPage(Characters characters) : characters_(characters) {}

    std::optional<std::string> characterBytes(std::string_view character) const override {
        if (character.size() == 1 && static_cast<unsigned char>(character.front()) < 0x80) {
            return std::string(character);
        }
        for (const auto& [text, bytes] : characters_) {
            if (text == character) {
                return std::string(bytes);
            }
        }
        return std::nullopt;
    }

  private:
    Characters characters_;
};

// Code page 932: these characters in two bytes each.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kDoubleByteCharacters = {{
    {"亜", "\x88\x9F"},
    {"表", "\x95\x5C"},
    {"ソ", "\x83\x5C"},
    {"ポ", "\x83\x7C"},
    {"地", "\x92\x6E"},
    {"図", "\x90\x7D"},
}};

// A few characters of other pages, those of the shared cases (code_page_cases.cpp).
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kCentralEuropean = {{
    {"Ł", "\xA3"},
    {"ó", "\xF3"},
    {"ź", "\x9F"},
    {"Ą", "\xA5"},
    {"ę", "\xEA"},
    {"ś", "\x9C"},
    {"ć", "\xE6"},
    {"€", "\x80"},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kCyrillic = {{
    {"К", "\xCA"},
    {"а", "\xE0"},
    {"р", "\xF0"},
    {"т", "\xF2"},
    {"Ё", "\xA8"},
    {"ё", "\xB8"},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kSimplifiedChinese = {{
    {"地", "\xB5\xD8"},
    {"图", "\xCD\xBC"},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kKorean = {{
    {"지", "\xC1\xF6"},
    {"도", "\xB5\xB5"},
}};
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kTraditionalChinese = {{
    {"地", "\xA6\x61"},
    {"圖", "\xB9\xCF"},
    {"許", "\xB3\x5C"},
    {"功", "\xA5\x5C"},
}};

constexpr char16_t kReplacementCharacter = 0xFFFD;

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

class Utf8CodePage final : public text::CodePage {
  public:
    std::optional<std::string> characterBytes(std::string_view character) const override {
        const std::optional<char16_t> unit = singleUnit(character);
        if (unit && isSurrogate(*unit)) {
            return utf8Of(kReplacementCharacter);
        }
        return text::toUtf8(text::toUtf16(character));
    }
};

class BytesCodePage final : public text::CodePage {
  public:
    std::optional<std::string> characterBytes(std::string_view character) const override {
        return std::string(character);
    }
    std::size_t characterLength(std::string_view, std::size_t) const override { return 1; }
};

} // namespace

const text::CodePage& codePage1252() {
    static const CodePage1252 page;
    return page;
}

const text::CodePage& doubleByteCodePage() {
    static const ListedCharactersPage page(kDoubleByteCharacters);
    return page;
}

const text::CodePage& utf8CodePage() {
    static const Utf8CodePage page;
    return page;
}

const text::CodePage& bytesCodePage() {
    static const BytesCodePage page;
    return page;
}

const text::CodePage& testCodePage(unsigned number) {
    static const ListedCharactersPage centralEuropean(kCentralEuropean);
    static const ListedCharactersPage cyrillic(kCyrillic);
    static const ListedCharactersPage simplifiedChinese(kSimplifiedChinese);
    static const ListedCharactersPage korean(kKorean);
    static const ListedCharactersPage traditionalChinese(kTraditionalChinese);
    switch (number) {
    case 1252:
        return codePage1252();
    case 932:
        return doubleByteCodePage();
    case 65001:
        return utf8CodePage();
    case 1250:
        return centralEuropean;
    case 1251:
        return cyrillic;
    case 936:
        return simplifiedChinese;
    case 949:
        return korean;
    case 950:
        return traditionalChinese;
    default:
        throw std::invalid_argument("no test page for code page " + std::to_string(number));
    }
}

std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

} // namespace missionfix::testing
