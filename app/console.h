// The console dialogue's two channels: lines out, one number in.
//
// Every line ends with a carriage return and a line feed. On a console each line is flushed
// as it is written; redirected output is buffered and flushed at the closing wait or at the
// end. A failed write is an EInOutError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace missionfix {

class Console {
  public:
    Console();

    void writeLine(std::string_view text);
    void flush();

    // The closing wait: reads one integer from standard input and throws it away. Blanks and
    // control characters before it are skipped, so Enter alone keeps waiting; the end of the
    // input, or a 0x1A character, ends the wait too. Anything that is not an integer is an
    // EInOutError ("Invalid numeric input").
    void waitForNumber();

  private:
    int nextInputByte();

    bool flushEachLine_;
    std::string pending_;
    std::string input_;
    std::size_t inputPosition_ = 0;
    bool inputEnded_ = false;
};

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

} // namespace missionfix
