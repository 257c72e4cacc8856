// The console channel: lines out, bytes in.
//
// Every line ends with a carriage return and a line feed. On a console each line is flushed
// as it is written; redirected output is buffered and flushed at the closing wait or at the
// end. A failed write is an EInOutError with the system's text.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace missionfix {

class Console {
  public:
    Console();

    void writeLine(std::string_view text);
    void flush();

    // The next bytes typed on standard input, as one read gives them; nothing once the input
    // has ended. A failed read, a broken pipe say, ends the input like any other end.
    std::string_view readInput();

  private:
    static constexpr std::size_t kInputPieceSize = 256;

    bool flushEachLine_;
    std::string pending_;
    std::array<char, kInputPieceSize> input_{};
    bool inputEnded_ = false;
};

} // namespace missionfix
