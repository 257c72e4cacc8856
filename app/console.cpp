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

} // namespace

void ConsoleIntegerReader::add(char c) {
    switch (state_) {
    case State::start:
        if (c == '+' || c == '-') {
            negative_ = c == '-';
            state_ = State::afterSign;
            return;
        }
        [[fallthrough]];
    case State::afterSign:
        if (c == '$' || c == 'x' || c == 'X') {
            hex_ = true;
            state_ = State::digits;
            return;
        }
        if (c == '0') {
            // A decimal zero, or the start of "0x".
            hasDigits_ = true;
            state_ = State::leadingZero;
            return;
        }
        state_ = State::digits;
        break;
    case State::leadingZero:
        if (c == 'x' || c == 'X') {
            hex_ = true;
            hasDigits_ = false;
            state_ = State::digits;
            return;
        }
        state_ = State::digits;
        break;
    case State::digits:
        break;
    case State::invalid:
        return;
    }
    addDigit(c);
}

void ConsoleIntegerReader::addDigit(char c) {
    const std::uint64_t base = hex_ ? 16 : 10;
    const std::uint64_t limit =
        hex_ ? std::numeric_limits<std::uint32_t>::max()
             : (negative_ ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1);
    const int digit = hexDigitValue(c);
    if (digit < 0 || static_cast<std::uint64_t>(digit) >= base) {
        state_ = State::invalid;
        return;
    }
    // Leading zeros leave the value at 0, however many there are.
    value_ = value_ * base + static_cast<std::uint64_t>(digit);
    hasDigits_ = true;
    if (value_ > limit) {
        state_ = State::invalid;
    }
}

std::optional<std::int32_t> ConsoleIntegerReader::value() const {
    if (state_ == State::invalid || !hasDigits_) {
        return std::nullopt;
    }
    // Hexadecimal values above 0x7FFFFFFF wrap, as a 32-bit register holds them.
    const auto bits = static_cast<std::uint32_t>(negative_ ? 0 - value_ : value_);
    return static_cast<std::int32_t>(bits);
}

std::optional<std::int32_t> parseConsoleInteger(std::string_view word) {
    ConsoleIntegerReader reader;
    for (char c : word) {
        reader.add(c);
    }
    return reader.value();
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
    // The word is read to its end, however long, but only its value is kept.
    ConsoleIntegerReader reader;
    while (c != kEndOfInput && !isSpaceOrControl(c)) {
        reader.add(static_cast<char>(c));
        c = nextInputByte();
    }
    if (!reader.value()) {
        throw EInOutError();
    }
}

} // namespace missionfix
