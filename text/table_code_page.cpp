// A code page held as a table, and its data form (see table_code_page.h).
#include "text/table_code_page.h"

#include "text/utf.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace missionfix::text {

namespace {

constexpr char16_t kFirstSurrogate = 0xD800;
constexpr char16_t kLastSurrogate = 0xDFFF;
constexpr std::uint16_t kLargestSingleByte = 0xFF;
constexpr std::size_t kSingleByteDigits = 2;
constexpr std::size_t kDoubleByteDigits = 4;
constexpr std::size_t kCodePointDigits = 4;
constexpr int kHexadecimal = 16; // the bytes and the code point
constexpr int kDecimal = 10;     // the count

bool isSurrogate(std::size_t codePoint) {
    return codePoint >= kFirstSurrogate && codePoint <= kLastSurrogate;
}

// The entry's bytes: one below 0x100, else two.
std::size_t bytesOf(std::uint16_t entry) {
    return entry > kLargestSingleByte ? 2 : 1;
}

std::string hex(std::size_t value, std::size_t digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4) {
        out[i] = kDigits[value & 0xF];
    }
    return out;
}

// A run of the data form: the code points first + i are the bytes of entry + i.
struct Run {
    std::uint16_t entry;
    std::size_t codePoint;
    std::size_t count;
};

std::vector<Run> runsOf(CodePageTableView table) {
    std::vector<std::pair<std::uint16_t, std::size_t>> listed; // (entry, code point)
    for (std::size_t codePoint = 0; codePoint < table.size(); ++codePoint) {
        if (table[codePoint] != 0 || codePoint == 0) {
            listed.emplace_back(table[codePoint], codePoint);
        }
    }
    std::sort(listed.begin(), listed.end());
    std::vector<Run> runs;
    for (const auto& [entry, codePoint] : listed) {
        if (!runs.empty()) {
            Run& last = runs.back();
            const std::size_t next = last.entry + last.count;
            if (entry == next && codePoint == last.codePoint + last.count &&
                bytesOf(entry) == bytesOf(last.entry)) {
                ++last.count;
                continue;
            }
        }
        runs.push_back({entry, codePoint, 1});
    }
    return runs;
}

// A field of digits in that base, all of them used. Read as 64 bits on every system, so that a
// line is judged alike by 32-bit and 64-bit builds.
std::optional<std::uint64_t> numberField(std::string_view field, int base) {
    std::uint64_t value = 0;
    const char* end = field.data() + field.size();
    const auto [stopped, failed] = std::from_chars(field.data(), end, value, base);
    if (field.empty() || failed != std::errc() || stopped != end) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(line.find(' ', at), line.size());
        fields.push_back(line.substr(at, end - at));
        at = end;
    }
    return fields;
}

// The run of a line of the data form; nothing, and why, when it is none.
std::optional<Run> runOfLine(std::string_view line, std::string& why) {
    const std::vector<std::string_view> fields = fieldsOf(line);
    if (fields.size() < 2 || fields.size() > 3) {
        why = "not BYTES CODE_POINT [COUNT]";
        return std::nullopt;
    }
    const std::size_t digits = fields[0].size();
    const std::optional<std::uint64_t> entry = numberField(fields[0], kHexadecimal);
    const std::optional<std::uint64_t> codePoint = numberField(fields[1], kHexadecimal);
    const std::optional<std::uint64_t> count =
        fields.size() == 3 ? numberField(fields[2], kDecimal) : std::optional<std::uint64_t>(1);
    if (!entry || (digits != kSingleByteDigits && digits != kDoubleByteDigits)) {
        why = "the bytes are not two or four hexadecimal digits";
    } else if (digits == kDoubleByteDigits && *entry <= kLargestSingleByte) {
        why = "a lead byte of 0";
    } else if (!codePoint || fields[1].size() != kCodePointDigits) {
        why = "the code point is not four hexadecimal digits";
    } else if (!count || *count == 0) {
        why = "the count is not a number above 0";
    } else if (*count > kCodePageTableSize - *codePoint) {
        why = "the run goes beyond U+FFFF";
    } else if (*entry + *count - 1 > (digits == kSingleByteDigits ? 0xFFu : 0xFFFFu)) {
        why = "the run's bytes change length";
    } else {
        return Run{static_cast<std::uint16_t>(*entry), static_cast<std::size_t>(*codePoint),
                   static_cast<std::size_t>(*count)};
    }
    return std::nullopt;
}

// Puts a run into the table; false, and why, when it cannot go there.
bool putRun(const Run& run, std::vector<std::uint16_t>& table, std::vector<bool>& listed,
            std::string& why) {
    for (std::size_t i = 0; i < run.count; ++i) {
        const std::size_t codePoint = run.codePoint + i;
        const auto entry = static_cast<std::uint16_t>(run.entry + i);
        if (listed[codePoint]) {
            why = "U+" + hex(codePoint, kCodePointDigits) + " is listed twice";
        } else if (isSurrogate(codePoint)) {
            why = "U+" + hex(codePoint, kCodePointDigits) + " is a surrogate, no character";
        } else if ((codePoint == 0) != (entry == 0)) {
            why = "code point 0 is byte 0, and only it";
        } else {
            table[codePoint] = entry;
            listed[codePoint] = true;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> TableCodePage::characterBytes(std::string_view character) const {
    const std::u16string units = toUtf16(character);
    if (units.size() != 1 || isSurrogate(units.front())) {
        return std::nullopt;
    }
    // A single byte that starts no valid UTF-8 sequence comes back as U+FFFD, which is not it.
    if (character != toUtf8(units)) {
        return std::nullopt;
    }
    const char16_t unit = units.front();
    if (unit == 0) {
        return std::string(1, '\0');
    }
    const std::uint16_t entry = table_[unit];
    if (entry == 0) {
        return std::nullopt;
    }
    if (bytesOf(entry) == 1) {
        return std::string(1, static_cast<char>(entry));
    }
    return std::string{static_cast<char>(entry >> 8), static_cast<char>(entry & 0xFF)};
}

std::optional<std::uint16_t> tableEntryOf(std::string_view bytes) {
    if (bytes.size() == 1) {
        return static_cast<unsigned char>(bytes[0]);
    }
    if (bytes.size() == 2 && bytes[0] != '\0') {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                          static_cast<unsigned char>(bytes[1]));
    }
    return std::nullopt;
}

std::string codePageData(CodePageTableView table) {
    std::string out;
    for (const Run& run : runsOf(table)) {
        out += hex(run.entry, bytesOf(run.entry) == 1 ? kSingleByteDigits : kDoubleByteDigits);
        out += ' ';
        out += hex(run.codePoint, kCodePointDigits);
        if (run.count > 1) {
            out += ' ';
            out += std::to_string(run.count);
        }
        out += '\n';
    }
    return out;
}

std::optional<std::vector<std::uint16_t>> readCodePageData(std::string_view data,
                                                           std::string& error) {
    std::vector<std::uint16_t> table(kCodePageTableSize, 0);
    std::vector<bool> listed(kCodePageTableSize, false);
    std::size_t number = 0;
    for (std::size_t at = 0; at < data.size();) {
        const std::size_t end = std::min(data.find('\n', at), data.size());
        const std::string_view line = data.substr(at, end - at);
        at = end + 1;
        ++number;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::string why;
        const std::optional<Run> run = runOfLine(line, why);
        if (!run || !putRun(*run, table, listed, why)) {
            error = "line " + std::to_string(number) + ": " + why + ": " + std::string(line);
            return std::nullopt;
        }
    }
    if (!listed[0]) {
        error = "code point 0 is not listed";
        return std::nullopt;
    }
    return table;
}

} // namespace missionfix::text
