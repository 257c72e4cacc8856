// The "Turn=100" cases (see turn_limit_cases.h).
#include "tests/support/turn_limit_cases.h"

#include <algorithm>
#include <array>
#include <string_view>

using namespace std::string_literals;

namespace missionfix::testing {

namespace {

std::string dots(std::size_t count) {
    return std::string(count, '.');
}

} // namespace

std::vector<TurnCase> shortTurnCases() {
    return {
        {"Single", "Turn=100", "Turn=99 "},
        {"OnlyEightCharactersTouched", "Turn=1000", "Turn=99 0"},
        {"EveryOccurrence", "a Turn=100 b Turn=100\nTurn=100", "a Turn=99  b Turn=99 \nTurn=99 "},
        {"BackToBack", "Turn=100Turn=100", "Turn=99 Turn=99 "},
        {"InsideLongerWords", "MaxTurn=100500", "MaxTurn=99 500"},
        {"ZeroByteHidesTheRest", "Turn=100\0Turn=100"s, "Turn=99 \0Turn=100"s},
        {"LeadingZeroByteHidesAll", "\0Turn=100"s, "\0Turn=100"s},
        {"CaseSensitive", "turn=100 TURN=100", "turn=100 TURN=100"},
        {"NearMisses", "Turn=10 Turn= 100 Turn=101", "Turn=10 Turn= 100 Turn=101"},
        {"AtTheVeryEnd", "x Turn=100", "x Turn=99 "},
        {"CutAtBodyEnd", "Turn=10", "Turn=10"},
        {"EmptyText", "", ""},
    };
}

std::vector<TurnCase> pieceBoundaryTurnCases() {
    constexpr std::size_t kPiece = kTextPiece;
    std::vector<TurnCase> cases;
    // "Turn=100" with `split` of its bytes at the end of the first piece, the rest in the
    // second: 0 starts it on the boundary, 8 ends it there.
    for (std::size_t split = 0; split <= 8; ++split) {
        const std::string lead = dots(kPiece - split);
        cases.push_back({"SplitAfter" + std::to_string(split) + "Bytes", lead + "Turn=100 tail",
                         lead + "Turn=99  tail"});
    }
    const std::string boundaryAt3 = dots(kPiece - 3);
    cases.push_back({"SplitAtTheSecondBoundary", dots(2 * kPiece - 5) + "Turn=100",
                     dots(2 * kPiece - 5) + "Turn=99 "});
    cases.push_back({"SplitInEveryPiece",
                     boundaryAt3 + "Turn=100" + dots(kPiece - 11) + "Turn=100x",
                     boundaryAt3 + "Turn=99 " + dots(kPiece - 11) + "Turn=99 x"});
    cases.push_back({"ZeroByteJustBeforeABoundary", dots(kPiece - 1) + "\0Turn=100"s,
                     dots(kPiece - 1) + "\0Turn=100"s});
    cases.push_back({"ZeroByteJustBeforeASplitPattern", dots(kPiece - 5) + "\0Turn=100"s,
                     dots(kPiece - 5) + "\0Turn=100"s});
    cases.push_back({"ZeroByteAfterASplitPattern", boundaryAt3 + "Turn=100\0Turn=100"s,
                     boundaryAt3 + "Turn=99 \0Turn=100"s});
    cases.push_back({"ZeroByteInTheFirstPieceHidesTheSecond",
                     "\0"s + dots(kPiece - 4) + "Turn=100" + "Turn=100",
                     "\0"s + dots(kPiece - 4) + "Turn=100" + "Turn=100"});
    cases.push_back({"NearMissAcrossABoundary", dots(kPiece - 7) + "Turn=101 Turn=100",
                     dots(kPiece - 7) + "Turn=101 Turn=99 "});
    cases.push_back(
        {"FalseStartAcrossABoundary", boundaryAt3 + "TurTurn=100", boundaryAt3 + "TurTurn=99 "});
    cases.push_back({"PatternStartEndsTheBodyAtABoundary", dots(kPiece - 7) + "Turn=10",
                     dots(kPiece - 7) + "Turn=10"});
    cases.push_back({"PatternEndsTheBodyOneByteAfterABoundary", dots(kPiece - 7) + "Turn=100",
                     dots(kPiece - 7) + "Turn=99 "});
    return cases;
}

std::vector<TurnCase> pieceBoundaryTurnSamples() {
    constexpr std::array<std::string_view, 3> kSampled = {
        "SplitAfter3Bytes", "SplitAtTheSecondBoundary", "ZeroByteJustBeforeABoundary"};
    std::vector<TurnCase> samples;
    for (TurnCase& c : pieceBoundaryTurnCases()) {
        if (std::find(kSampled.begin(), kSampled.end(), c.name) != kSampled.end()) {
            samples.push_back(std::move(c));
        }
    }
    return samples;
}

} // namespace missionfix::testing
