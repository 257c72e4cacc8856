#include "app/console.h"

#include "io/errors.h"
#include "io/os.h"

#include <array>
#include <limits>

namespace missionfix {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int kEndOfInput = -1;
constexpr int kEndOfFileCharacter = 0x1A; // the old end-of-file mark of text files
constexpr std::size_t kInputChunkSize = 256;

bool isSpaceOrControl(int c) {
    return c <= ' ';
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Strips a hexadecimal prefix; returns whether there was one.
bool stripHexPrefix(std::string_view& digits) {
    for (std::string_view prefix : {"$", "0x", "0X", "x", "X"}) {
        if (digits.starts_with(prefix)) {
            digits.remove_prefix(prefix.size());
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::int32_t> parseConsoleInteger(std::string_view word) {
    bool negative = false;
    if (!word.empty() && (word.front() == '+' || word.front() == '-')) {
        negative = word.front() == '-';
        word.remove_prefix(1);
    }
    const bool hex = stripHexPrefix(word);
    if (word.empty()) {
        return std::nullopt;
    }
    const std::uint64_t base = hex ? 16 : 10;
    const std::uint64_t limit =
        hex ? std::numeric_limits<std::uint32_t>::max()
            : (negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1);
    std::uint64_t value = 0;
    for (char c : word) {
        const int digit = hexDigitValue(c);
        if (digit < 0 || static_cast<std::uint64_t>(digit) >= base) {
            return std::nullopt;
        }
        value = value * base + static_cast<std::uint64_t>(digit);
        if (value > limit) {
            return std::nullopt;
        }
    }
    // Hexadecimal values above 0x7FFFFFFF wrap, as a 32-bit register holds them.
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - value : value);
    return static_cast<std::int32_t>(bits);
}

Console::Console() : flushEachLine_(os::standardOutputIsConsole()) {}

void Console::writeLine(std::string_view text) {
    pending_.append(text);
    pending_.append(kLineEnd);
    if (flushEachLine_) {
        flush();
    }
}

void Console::flush() {
    const std::string out = std::move(pending_);
    pending_.clear();
    os::writeStandardOutput(out.data(), out.size());
}

int Console::nextInputByte() {
    if (inputPosition_ == input_.size()) {
        if (inputEnded_) {
            return kEndOfInput;
        }
        std::array<char, kInputChunkSize> chunk{};
        const std::size_t n = os::readStandardInput(chunk.data(), chunk.size());
        if (n == 0) {
            inputEnded_ = true;
            return kEndOfInput;
        }
        input_.assign(chunk.data(), n);
        inputPosition_ = 0;
    }
    return static_cast<unsigned char>(input_[inputPosition_++]);
}

void Console::waitForNumber() {
    int c = nextInputByte();
    while (c != kEndOfInput && c != kEndOfFileCharacter && isSpaceOrControl(c)) {
        c = nextInputByte();
    }
    if (c == kEndOfInput || c == kEndOfFileCharacter) {
        return;
    }
    std::string word;
    while (c != kEndOfInput && !isSpaceOrControl(c)) {
        word += static_cast<char>(c);
        c = nextInputByte();
    }
    if (!parseConsoleInteger(word)) {
        throw EInOutError();
    }
}

} // namespace missionfix
