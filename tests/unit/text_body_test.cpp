// The text chunk's body streamed in pieces: whatever the pieces and however few bytes each
// read and write moves, the result is that of one scan over the whole body.
#include "gtest/gtest.h"

#include "mission/text_body.h"
#include "stream/errors.h"
#include "tests/support/memory_stream.h"

#include <string>
#include <tuple>
#include <vector>

using namespace std::string_literals;
using missionfix::convertTextBody;
using missionfix::EReadError;
using missionfix::TStream;
using missionfix::TurnLimitScan;
using missionfix::testing::MemoryStream;

namespace {

// The first piece boundary lies this many bytes into the body.
constexpr std::size_t kPiece = TStream::kCopyPieceSize;
static_assert(kPiece == 61440);

std::string dots(std::size_t count) {
    return std::string(count, '.');
}

struct TurnCase {
    std::string name;
    std::string text;
    std::string repaired;
};

void PrintTo(const TurnCase& c, std::ostream* os) {
    *os << c.name;
}

// Each text is `lead` dots, so that what follows starts exactly where the case says.
std::vector<TurnCase> turnLimitCases() {
    std::vector<TurnCase> cases = {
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

// How many bytes the streams under the body move per call.
enum class Moves { oneByte, wholePieces };

void PrintTo(Moves moves, std::ostream* os) {
    *os << (moves == Moves::oneByte ? "one byte a call" : "whole pieces");
}

class TextBody : public ::testing::TestWithParam<std::tuple<TurnCase, Moves>> {
  protected:
    const TurnCase& turnCase() const { return std::get<0>(GetParam()); }
    std::size_t mostPerCall() const {
        return std::get<1>(GetParam()) == Moves::oneByte ? 1 : MemoryStream::kNoLimit;
    }
};

TEST_P(TextBody, StreamsThroughAsOneScanOverTheWholeBody) {
    const std::string& text = turnCase().text;
    MemoryStream in(text, MemoryStream::kNoLimit, mostPerCall());
    MemoryStream out({}, MemoryStream::kNoLimit, mostPerCall());
    convertTextBody(in, out, static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(out.written, turnCase().repaired);

    std::string whole = text;
    TurnLimitScan().repair(whole.data(), whole.size());
    EXPECT_EQ(out.written, whole) << "one scan over the whole body gives otherwise";
}

INSTANTIATE_TEST_SUITE_P(Table, TextBody,
                         ::testing::Combine(::testing::ValuesIn(turnLimitCases()),
                                            ::testing::Values(Moves::oneByte, Moves::wholePieces)),
                         [](const auto& info) {
                             return std::get<0>(info.param).name +
                                    (std::get<1>(info.param) == Moves::oneByte ? "_OneByteACall"
                                                                               : "_WholePieces");
                         });

// A body that ends early: the piece whose read falls short is not written, nor are the bytes
// held back for it, so the copy ends where the last whole piece did, less what it held back.
TEST(TextBodyCutShort, WritesTheWholePiecesLessTheStartOfAPattern) {
    const std::string text = dots(kPiece - 3) + "Tur" + dots(100);
    for (const std::size_t mostPerCall : {std::size_t{1}, MemoryStream::kNoLimit}) {
        MemoryStream in(text, MemoryStream::kNoLimit, mostPerCall);
        MemoryStream out({}, MemoryStream::kNoLimit, mostPerCall);
        EXPECT_THROW(convertTextBody(in, out, static_cast<std::int64_t>(text.size() + 1)),
                     EReadError);
        EXPECT_EQ(out.written, dots(kPiece - 3)) << mostPerCall << " bytes a call";
    }
}

} // namespace
