// The tests' code pages (see code_pages.h).
#include "tests/support/code_pages.h"

#include "code_page_list.h"
#include "text/utf.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace missionfix::testing {

namespace {

// The one character of UTF-8 text, or nothing when it holds several or none.
std::optional<char16_t> singleUnit(std::string_view character) {
    const std::u16string units = text::toUtf16(character);
    // A character past U+FFFF takes two UTF-16 units, so 🗺 gives nothing here, just as empty text
    // does.
    return units.size() == 1 ? std::optional<char16_t>(units.front()) : std::nullopt;
}

std::string utf8Of(char16_t unit) {
    return text::toUtf8(std::u16string(1, unit));
}

constexpr char16_t kReplacementCharacter = 0xFFFD;

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

class Utf8CodePage final : public text::CodePage {
  public:
    std::optional<std::string> characterBytes(std::string_view character) const override {
        const std::optional<char16_t> unit = singleUnit(character);
        // Only a surrogate without its partner arrives as a single unit; it becomes U+FFFD, the
        // bytes EF BF BD. A full pair is two units, so it skips this branch and is converted whole
        // below.
        if (unit && isSurrogate(*unit)) {
            return utf8Of(kReplacementCharacter);
        }
        return text::toUtf8(text::toUtf16(character));
    }
};

// A page of the data, read from its file.
struct DataPage {
    std::string file;
    std::vector<std::uint16_t> table;
    // Built on a view of the table's storage, so the table must not be resized or replaced once
    // the page exists.
    std::unique_ptr<text::TableCodePage> page;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // A file that cannot be opened leaves this stream failed. An empty file sets the failure on
    // the output stream instead, so it passes here and comes back as an empty string.
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return bytes.str();
}

// Loads a page on first use and keeps it until the program ends. Entries are never erased and a
// map does not move its nodes, so the references and views handed out below stay valid while
// further pages load. A load that throws stores nothing, and the next call tries again.
const DataPage& dataPage(unsigned number) {
    static std::map<unsigned, DataPage> pages;
    const auto found = pages.find(number);
    if (found != pages.end()) {
        return found->second;
    }
    const auto& numbers = dataCodePageNumbers();
    // Checked before the path is built, so a number outside the list is reported as a bad argument
    // and not as an unreadable file.
    if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
        throw std::invalid_argument("no data of code page " + std::to_string(number));
    }
    const std::string path = dataCodePagePath(number);
    DataPage read{readFile(path), {}, nullptr};
    std::string error;
    std::optional<std::vector<std::uint16_t>> table = text::readCodePageData(read.file, error);
    if (!table) {
        throw std::runtime_error(path + ": " + error);
    }
    read.table = std::move(*table);
    read.page = std::make_unique<text::TableCodePage>(
        text::CodePageTableView(read.table.data(), text::kCodePageTableSize));
    // Moving a vector hands over its buffer, so the view made above still points at the table's
    // entries inside the map.
    return pages.emplace(number, std::move(read)).first->second;
}

} // namespace

const std::vector<unsigned>& dataCodePageNumbers() {
    static const std::vector<unsigned> numbers = [] {
        std::vector<unsigned> listed;
        for (const ListedCodePage& page : kListedCodePages) {
            listed.push_back(page.number);
        }
        return listed;
    }();
    return numbers;
}

std::string dataCodePagePath(unsigned number) {
    return std::string(MISSIONFIX_CODE_PAGE_DATA) + "/" + std::to_string(number) + ".txt";
}

const std::string& dataCodePageFile(unsigned number) {
    return dataPage(number).file;
}

text::CodePageTableView dataCodePageTable(unsigned number) {
    return text::CodePageTableView(dataPage(number).table.data(), text::kCodePageTableSize);
}

const text::CodePage& dataCodePage(unsigned number) {
    return *dataPage(number).page;
}

const text::CodePage& codePage1252() {
    return dataCodePage(1252);
}

const text::CodePage& doubleByteCodePage() {
    return dataCodePage(932);
}

const text::CodePage& utf8CodePage() {
    static const Utf8CodePage page;
    return page;
}

const text::CodePage& bytesCodePage() {
    return text::bytesAsTheyAre();
}

const text::CodePage& testCodePage(unsigned number) {
    // UTF-8 is computed, not looked up in a table, so it must be picked out before dataPage, which
    // throws for a number outside the list.
    constexpr unsigned kUtf8 = 65001;
    return number == kUtf8 ? utf8CodePage() : dataCodePage(number);
}

// The count is of whole texts, not bytes: "é" 40 times is 80 bytes of UTF-8. Zero or a negative
// count gives an empty string.
std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

} // namespace missionfix::testing
