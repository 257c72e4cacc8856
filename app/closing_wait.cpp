// The closing wait's answer and its integers (see closing_wait.h).
#include "app/closing_wait.h"

#include <limits>

namespace missionfix {

namespace {

constexpr unsigned char kEndOfFileCharacter = 0x1A; // the old end-of-file mark of text files

bool isSpaceOrControl(unsigned char c) {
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

void ClosingWaitAnswer::take(std::string_view typed) {
    for (std::size_t at = 0; at < typed.size() && !complete(); ++at) {
        takeByte(static_cast<unsigned char>(typed[at]));
    }
}

void ClosingWaitAnswer::takeEndOfInput() {
    phase_ = Phase::complete;
}

void ClosingWaitAnswer::takeByte(unsigned char byte) {
    switch (phase_) {
    case Phase::beforeWord:
        if (byte == kEndOfFileCharacter) {
            phase_ = Phase::complete;
        } else if (!isSpaceOrControl(byte)) {
            phase_ = Phase::inWord;
            wordGiven_ = true;
            word_.add(static_cast<char>(byte));
        }
        return;
    case Phase::inWord:
        // The word is read to its end, however long, but only its value is kept.
        if (isSpaceOrControl(byte)) {
            phase_ = Phase::complete;
        } else {
            word_.add(static_cast<char>(byte));
        }
        return;
    case Phase::complete:
        return;
    }
}

} // namespace missionfix
