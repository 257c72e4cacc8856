// The text chunk's body streamed in pieces: whatever the pieces and however few bytes each
// read and write moves, the result is that of one scan over the whole body.
#include "gtest/gtest.h"

#include "mission/text_body.h"
#include "stream/errors.h"
#include "tests/support/memory_stream.h"
#include "tests/support/turn_limit_cases.h"

#include <ostream>
#include <string>
#include <tuple>
#include <vector>

using missionfix::convertTextBody;
using missionfix::EReadError;
using missionfix::TStream;
using missionfix::TurnLimitScan;
using missionfix::testing::MemoryStream;
using missionfix::testing::pieceBoundaryTurnCases;
using missionfix::testing::shortTurnCases;
using missionfix::testing::TurnCase;

namespace {

// The first piece boundary lies this many bytes into the body, as the shared cases expect.
constexpr std::size_t kPiece = TStream::kCopyPieceSize;
static_assert(kPiece == missionfix::testing::kTextPiece);

std::string dots(std::size_t count) {
    return std::string(count, '.');
}

// Every case, the short ones and those at the piece boundaries, made once in a process.
const std::vector<TurnCase>& turnLimitCases() {
    static const std::vector<TurnCase> cases = [] {
        std::vector<TurnCase> all = shortTurnCases();
        for (TurnCase& c : pieceBoundaryTurnCases()) {
            all.push_back(std::move(c));
        }
        return all;
    }();
    return cases;
}

// A case as the table's parameter: GoogleTest copies parameters several times when it
// registers them, in every test's process, and the cases at the piece boundaries are texts of
// tens of KiB.
struct TurnCaseOf {
    const TurnCase* turnCase;
};

void PrintTo(const TurnCaseOf& c, std::ostream* os) {
    *os << c.turnCase->name;
}

std::vector<TurnCaseOf> everyTurnLimitCase() {
    std::vector<TurnCaseOf> all;
    for (const TurnCase& c : turnLimitCases()) {
        all.push_back({&c});
    }
    return all;
}

// How many bytes the streams under the body move per call.
enum class Moves { oneByte, wholePieces };

void PrintTo(Moves moves, std::ostream* os) {
    *os << (moves == Moves::oneByte ? "one byte a call" : "whole pieces");
}

class TextBody : public ::testing::TestWithParam<std::tuple<TurnCaseOf, Moves>> {
  protected:
    const TurnCase& turnCase() const { return *std::get<0>(GetParam()).turnCase; }
    std::size_t mostPerCall() const {
        return std::get<1>(GetParam()) == Moves::oneByte ? 1 : MemoryStream::kNoLimit;
    }
};

TEST_P(TextBody, StreamsThroughAsOneScanOverTheWholeBody) {
    const std::string& text = turnCase().text;
    MemoryStream in(text, MemoryStream::kNoLimit, mostPerCall());
    MemoryStream out({}, MemoryStream::kNoLimit, mostPerCall());
    convertTextBody(in, out, static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(out.bytes(), turnCase().repaired);

    std::string whole = text;
    TurnLimitScan().repair(whole.data(), whole.size());
    EXPECT_EQ(out.bytes(), whole) << "one scan over the whole body gives otherwise";
}

INSTANTIATE_TEST_SUITE_P(Table, TextBody,
                         ::testing::Combine(::testing::ValuesIn(everyTurnLimitCase()),
                                            ::testing::Values(Moves::oneByte, Moves::wholePieces)),
                         [](const auto& info) {
                             return std::get<0>(info.param).turnCase->name +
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
        EXPECT_EQ(out.bytes(), dots(kPiece - 3)) << mostPerCall << " bytes a call";
    }
}

} // namespace
