// The text chunk's body, a zero-terminated string: every "Turn=100" before its first zero
// byte becomes "Turn=99 ", and nothing after it changes.
//
// The body streams through in pieces, so that a text chunk of any length needs the same
// memory. A piece that ends with the start of the pattern keeps those bytes back and sends
// them ahead of the next piece, so that a match across a piece boundary is found whole. The
// pattern cannot overlap itself, and the bytes it becomes ("99 ") are not in it, so each match
// is found once: the result is that of one scan over the whole body.
#pragma once

#include "stream/stream.h"

#include <cstddef>
#include <cstdint>

namespace missionfix {

// The scan over the pieces of one body, in order.
class TurnLimitScan {
  public:
    // Replaces the matches that lie wholly in text; returns how many of its last bytes must be
    // held back, as the start of a match that the next piece may finish.
    std::size_t repair(char* text, std::size_t length);

  private:
    bool zeroSeen_ = false;
};

// Copies a text body of `length` bytes from in's position to out's, repaired, in pieces of at
// most TStream::kCopyPieceSize read as copyFrom reads them. A piece whose read falls short is
// not written (EReadError), nor are the bytes held back for it.
void convertTextBody(TStream& in, TStream& out, std::int64_t length);

} // namespace missionfix
