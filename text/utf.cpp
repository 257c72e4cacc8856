// UTF-8 and UTF-16, and the characters of UTF-8 text (see utf.h).
#include "text/utf.h"

#include <deque>

namespace missionfix::text {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char16_t kFirstHighSurrogate = 0xD800;
constexpr char16_t kFirstLowSurrogate = 0xDC00;
constexpr char16_t kLastLowSurrogate = 0xDFFF;

struct Decoded {
    char32_t codePoint;
    std::size_t length;
};

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Whether a surrogate's three-byte form is a character: as the program holds Windows' names,
// or not, as UTF-8 itself has it.
enum class Surrogates { areCharacters, areNot };

// One character of UTF-8 (or a surrogate in its three-byte form) starting at `at`.
Decoded decodeAt(std::string_view utf8, std::size_t at,
                 Surrogates surrogates = Surrogates::areCharacters) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    std::size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07u, smallest = kFirstSupplementary;
    } else {
        return {kReplacementCharacter, 1};
    }
    if (utf8.size() - at < length) {
        return {kReplacementCharacter, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[at + i]);
        if (!isContinuation(byte)) {
            return {kReplacementCharacter, 1};
        }
        codePoint = (codePoint << 6) | (byte & 0x3Fu);
    }
    if (codePoint < smallest || codePoint > kLastCodePoint) {
        return {kReplacementCharacter, 1}; // an overlong form or beyond Unicode
    }
    if (surrogates == Surrogates::areNot && codePoint >= kFirstHighSurrogate &&
        codePoint <= kLastLowSurrogate) {
        return {kReplacementCharacter, 1};
    }
    return {codePoint, length};
}

std::string_view lastCharactersDecoded(std::string_view utf8, std::size_t count,
                                       Surrogates surrogates) {
    std::deque<std::size_t> starts;
    for (std::size_t at = 0; at < utf8.size(); at += decodeAt(utf8, at, surrogates).length) {
        starts.push_back(at);
        if (starts.size() > count) {
            starts.pop_front();
        }
    }
    return starts.empty() || count == 0 ? utf8.substr(utf8.size()) : utf8.substr(starts.front());
}

void appendUtf8(std::string& out, char32_t codePoint) {
    const auto put = [&out](char32_t bits) { out += static_cast<char>(bits); };
    if (codePoint < 0x80) {
        put(codePoint);
    } else if (codePoint < 0x800) {
        put(0xC0 | (codePoint >> 6));
        put(0x80 | (codePoint & 0x3F));
    } else if (codePoint < kFirstSupplementary) {
        put(0xE0 | (codePoint >> 12));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    } else {
        put(0xF0 | (codePoint >> 18));
        put(0x80 | ((codePoint >> 12) & 0x3F));
        put(0x80 | ((codePoint >> 6) & 0x3F));
        put(0x80 | (codePoint & 0x3F));
    }
}

bool isHighSurrogate(char16_t unit) {
    return unit >= kFirstHighSurrogate && unit < kFirstLowSurrogate;
}

bool isLowSurrogate(char16_t unit) {
    return unit >= kFirstLowSurrogate && unit <= kLastLowSurrogate;
}

} // namespace

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const Decoded c = decodeAt(utf8, at);
        at += c.length;
        if (c.codePoint < kFirstSupplementary) {
            out += static_cast<char16_t>(c.codePoint);
        } else {
            const char32_t offset = c.codePoint - kFirstSupplementary;
            out += static_cast<char16_t>(kFirstHighSurrogate + (offset >> 10));
            out += static_cast<char16_t>(kFirstLowSurrogate + (offset & 0x3FF));
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t at = 0; at < utf16.size(); ++at) {
        const char16_t unit = utf16[at];
        if (isHighSurrogate(unit) && at + 1 < utf16.size() && isLowSurrogate(utf16[at + 1])) {
            const char16_t low = utf16[++at];
            appendUtf8(out, kFirstSupplementary + ((char32_t{unit} - kFirstHighSurrogate) << 10) +
                                (char32_t{low} - kFirstLowSurrogate));
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

std::size_t characterLength(std::string_view utf8, std::size_t at) {
    return decodeAt(utf8, at).length;
}

std::string_view lastCharacters(std::string_view utf8, std::size_t count) {
    return lastCharactersDecoded(utf8, count, Surrogates::areCharacters);
}

std::string_view lastValidUtf8Characters(std::string_view bytes, std::size_t count) {
    return lastCharactersDecoded(bytes, count, Surrogates::areNot);
}

} // namespace missionfix::text
