// The closing wait's answer, as the user types it: its grammar alone, fed the bytes the
// console reads, with no input or output of its own.
//
// Blanks and control characters before the answer are skipped, so Enter alone keeps waiting;
// the end of the input, or a 0x1A character (the old end-of-file mark of text files), before
// any word ends the wait too. Otherwise the answer is the first word, up to the next blank or
// control character or the end of the input, and it must be an integer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace missionfix {

// An integer as the closing wait accepts it: an optional sign, then decimal digits within the
// signed 32-bit range, or hexadecimal digits after "$", "x" or "0x" (x in either case) within
// 32 bits. Leading zeros are allowed, as many as there are.
std::optional<std::int32_t> parseConsoleInteger(std::string_view word);

// The same, read one character at a time: a word of any length is judged in a few bytes of
// state, never stored.
class ConsoleIntegerReader {
  public:
    void add(char c);
    // The integer, or nothing when the word read so far is not one.
    std::optional<std::int32_t> value() const;

  private:
    enum class State { start, afterSign, leadingZero, digits, invalid };
    void addDigit(char c);

    State state_ = State::start;
    bool negative_ = false;
    bool hex_ = false;
    bool hasDigits_ = false;
    std::uint64_t value_ = 0;
};

// The answer read so far.
class ClosingWaitAnswer {
  public:
    // Takes the next bytes typed; those after the end of the answer are never looked at.
    void take(std::string_view typed);
    // The input has ended.
    void takeEndOfInput();

    // Whether the answer has ended, so that nothing more need be read.
    bool complete() const { return phase_ == Phase::complete; }
    // Whether the answer ends the wait as it should: no word at all, or an integer. Anything
    // else is "Invalid numeric input".
    bool acceptable() const { return !wordGiven_ || word_.value().has_value(); }

  private:
    enum class Phase { beforeWord, inWord, complete };
    void takeByte(unsigned char byte);

    Phase phase_ = Phase::beforeWord;
    bool wordGiven_ = false;
    ConsoleIntegerReader word_;
};

} // namespace missionfix
