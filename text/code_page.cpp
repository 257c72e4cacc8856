// Text in a code page, character by character (see code_page.h).
#include "text/code_page.h"

#include "text/utf.h"

#include <algorithm>

namespace missionfix::text {

namespace {

// Converts character by character, so that each character the page lacks is one `lacking`
// byte whatever the system's own conversion of a whole text would make of it; without a
// `lacking` byte, such a character gives nothing. Stops once `byteCount` bytes are there.
std::optional<std::string> convert(std::string_view text, const CodePage& page,
                                   std::optional<char> lacking, std::size_t byteCount) {
    std::string out;
    for (std::size_t at = 0; at < text.size() && out.size() < byteCount;) {
        const std::size_t length = characterLength(text, at);
        const std::optional<std::string> bytes = page.characterBytes(text.substr(at, length));
        at += length;
        if (bytes) {
            out += *bytes;
        } else if (lacking) {
            out += *lacking;
        } else {
            return std::nullopt;
        }
    }
    out.resize(std::min(out.size(), byteCount));
    return out;
}

constexpr std::size_t kWhole = std::string::npos;

} // namespace

std::string toCodePage(std::string_view text, const CodePage& page) {
    return toCodePage(text, page, kWhole);
}

std::string toCodePage(std::string_view text, const CodePage& page, std::size_t byteCount) {
    return *convert(text, page, kLackingCharacter, byteCount);
}

std::optional<std::string> toCodePageExactly(std::string_view text, const CodePage& page) {
    return convert(text, page, std::nullopt, kWhole);
}

std::string lastCharactersInCodePage(std::string_view text, std::size_t count,
                                     const CodePage& page) {
    if (const std::optional<std::string> bytes = toCodePageExactly(text, page)) {
        const std::string_view inPage(*bytes);
        return page.textOf(inPage.substr(inPage.size() - std::min(inPage.size(), count)));
    }
    return std::string(lastCharacters(text, count));
}

} // namespace missionfix::text
