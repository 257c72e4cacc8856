// Text in a code page, character by character (see code_page.h).
#include "text/code_page.h"

#include "text/utf.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace missionfix::text {

namespace {

// Converts character by character, so that each character the page lacks is one `lacking`
// byte whatever the system's own conversion of a whole text would make of it; without a
// `lacking` byte, such a character gives nothing. Stops at the first character that would
// not fit in `byteCount` bytes whole: a lead byte alone at the end would make the reader take
// whatever follows it as the rest of a character.
std::optional<std::string> convert(std::string_view text, const CodePage& page,
                                   std::optional<char> lacking, std::size_t byteCount) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = page.characterLength(text, at);
        std::optional<std::string> bytes = page.characterBytes(text.substr(at, length));
        at += length;
        if (!bytes && !lacking) {
            return std::nullopt;
        }
        if (!bytes) {
            bytes = std::string(1, *lacking);
        }
        if (bytes->size() > byteCount - out.size()) {
            break;
        }
        out += *bytes;
    }
    return out;
}

constexpr std::size_t kWhole = std::string::npos;

class BytesAsTheyAre final : public CodePage {
  public:
    std::optional<std::string> characterBytes(std::string_view character) const override {
        return std::string(character);
    }
    std::size_t characterLength(std::string_view, std::size_t) const override { return 1; }
    std::string lastCharactersOfName(std::string_view name, std::size_t count) const override {
        return std::string(lastValidUtf8Characters(name, count));
    }
};

} // namespace

const CodePage& bytesAsTheyAre() {
    static const BytesAsTheyAre page;
    return page;
}

std::string toCodePage(std::string_view text, const CodePage& page) {
    return toCodePage(text, page, kWhole);
}

std::string toCodePage(std::string_view text, const CodePage& page, std::size_t byteCount) {
    return *convert(text, page, kLackingCharacter, byteCount);
}

std::optional<std::string> toCodePageExactly(std::string_view text, const CodePage& page) {
    return convert(text, page, std::nullopt, kWhole);
}

std::string CodePage::lastCharactersOfName(std::string_view name, std::size_t count) const {
    return lastCharactersInCodePage(name, count, *this);
}

std::string lastCharactersInCodePage(std::string_view text, std::size_t count,
                                     const CodePage& page) {
    // Where each character starts in the text, and how many bytes it takes in the page.
    std::vector<std::pair<std::size_t, std::size_t>> characters;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = page.characterLength(text, at);
        const std::optional<std::string> bytes = page.characterBytes(text.substr(at, length));
        if (!bytes) {
            return std::string(lastCharacters(text, count));
        }
        characters.emplace_back(at, bytes->size());
        at += length;
    }
    std::size_t start = text.size();
    for (std::size_t bytes = 0; bytes < count && !characters.empty(); characters.pop_back()) {
        start = characters.back().first;
        bytes += characters.back().second;
    }
    return std::string(text.substr(start));
}

} // namespace missionfix::text
