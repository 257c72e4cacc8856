// The "Turn=100" cases: texts of the mission's text chunk and what the repair makes of them.
// The scan's unit table runs every one of them through the streamed text body; the end-to-end
// table runs the short ones and a few at the piece boundaries through the program.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace missionfix::testing {

struct TurnCase {
    std::string name;
    std::string text;
    std::string repaired;
};

inline void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.name;
}

// The text body streams through in pieces of this many bytes (TStream::kCopyPieceSize): the
// first piece boundary lies this many bytes into the body.
inline constexpr std::size_t kTextPiece = 61440;

// Texts of a few bytes: which "Turn=100" the repair finds, and what it leaves.
std::vector<TurnCase> shortTurnCases();

// Texts that put a "Turn=100", a zero byte or a near miss across or beside a piece boundary.
// Each is dots up to where the case says, so that what follows starts exactly there.
std::vector<TurnCase> pieceBoundaryTurnCases();

// A few of those, which the end-to-end table runs through the program.
std::vector<TurnCase> pieceBoundaryTurnSamples();

} // namespace missionfix::testing
