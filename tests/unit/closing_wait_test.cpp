// The closing wait's answer: the integers it takes, and where an answer ends.
#include "gtest/gtest.h"

#include "app/closing_wait.h"
#include "tests/support/closing_wait_answers.h"
#include "tests/support/named_rows.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace {

using missionfix::ClosingWaitAnswer;
using missionfix::parseConsoleInteger;
using missionfix::testing::ByName;
using missionfix::testing::closingWaitAnswers;
using missionfix::testing::WaitAnswer;

// The word is `head`, then `repeats` times `repeated`, then `tail`: a long word is made when its
// case runs, not when the cases are registered, which every test's process does, each of them
// copying every parameter several times.
struct IntegerCase {
    IntegerCase(std::string word, std::optional<std::int32_t> value)
        : head(std::move(word)), value(value) {}
    IntegerCase(std::string head, std::size_t repeats, char repeated, std::string tail,
                std::optional<std::int32_t> value)
        : head(std::move(head)), value(value), repeats(repeats), repeated(repeated),
          tail(std::move(tail)) {}

    std::string word() const { return head + std::string(repeats, repeated) + tail; }

    std::string head;
    std::optional<std::int32_t> value;
    std::size_t repeats = 0;
    char repeated = '\0';
    std::string tail;
};

// A word of a million characters and more.
IntegerCase longWord(std::string head, char repeated, std::string tail,
                     std::optional<std::int32_t> value) {
    return IntegerCase(std::move(head), 1000000, repeated, std::move(tail), value);
}

void PrintTo(const IntegerCase& c, std::ostream* os) {
    if (c.repeats > 0) {
        *os << "\"" << c.head << "\" + " << c.repeats << " x '" << c.repeated << "' + \"" << c.tail
            << "\" (" << c.head.size() + c.repeats + c.tail.size() << " characters)";
    } else {
        *os << "\"" << c.head << "\"";
    }
}

class ConsoleInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ConsoleInteger, ParsesLikeTheClosingWait) {
    EXPECT_EQ(parseConsoleInteger(GetParam().word()), GetParam().value)
        << ::testing::PrintToString(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleInteger,
    ::testing::Values(IntegerCase{"5", 5}, IntegerCase{"0", 0}, IntegerCase{"-12", -12},
                      IntegerCase{"+7", 7}, IntegerCase{"007", 7},
                      IntegerCase{"2147483647", 2147483647}, IntegerCase{"-2147483648", INT32_MIN},
                      IntegerCase{"2147483648", std::nullopt},
                      IntegerCase{"-2147483649", std::nullopt},
                      IntegerCase{"99999999999999999999", std::nullopt}, IntegerCase{"$1F", 31},
                      IntegerCase{"$1f", 31}, IntegerCase{"x10", 16}, IntegerCase{"X10", 16},
                      IntegerCase{"0x10", 16}, IntegerCase{"0X10", 16}, IntegerCase{"-$10", -16},
                      IntegerCase{"$7FFFFFFF", 2147483647}, IntegerCase{"$FFFFFFFF", -1},
                      IntegerCase{"$100000000", std::nullopt}, IntegerCase{"", std::nullopt},
                      IntegerCase{"-", std::nullopt}, IntegerCase{"+", std::nullopt},
                      IntegerCase{"$", std::nullopt}, IntegerCase{"0x", std::nullopt},
                      IntegerCase{"abc", std::nullopt}, IntegerCase{"5x", std::nullopt},
                      IntegerCase{"1.5", std::nullopt}, IntegerCase{"$G", std::nullopt},
                      IntegerCase{"--5", std::nullopt}, IntegerCase{"1e3", std::nullopt},
                      IntegerCase{"-0", 0}, IntegerCase{"00x10", std::nullopt},
                      IntegerCase{"0$1", std::nullopt}, IntegerCase{"$x1", std::nullopt},
                      IntegerCase{"x0x1", std::nullopt}, IntegerCase{"-x10", -16},
                      IntegerCase{"+0", 0}, IntegerCase{"+-1", std::nullopt}));

// Words far longer than any number: their value decides, not their length, and none of them
// is stored.
INSTANTIATE_TEST_SUITE_P(
    LongWords, ConsoleInteger,
    ::testing::Values(longWord("", '0', "5", 5), longWord("-", '0', "2147483648", INT32_MIN),
                      longWord("", '0', "2147483648", std::nullopt),
                      longWord("$", '0', "FFFFFFFF", -1),
                      longWord("0x", '0', "100000000", std::nullopt), longWord("", '0', "", 0),
                      longWord("", '9', "", std::nullopt), longWord("", '0', "x", std::nullopt),
                      longWord("5", 'a', "", std::nullopt)),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// The answer as the console reads it in pieces of whatever size: all at once, or one byte at
// a time as a console typed into may give it. Either way it ends at the same byte.
class Answer : public ::testing::TestWithParam<WaitAnswer> {
  protected:
    static ClosingWaitAnswer takenWhole(const std::string& typed) {
        ClosingWaitAnswer answer;
        answer.take(typed);
        return answer;
    }
    static ClosingWaitAnswer takenByteByByte(const std::string& typed) {
        ClosingWaitAnswer answer;
        for (const char c : typed) {
            answer.take(std::string_view(&c, 1));
        }
        return answer;
    }
};

TEST_P(Answer, EndsWhereTheGrammarSays) {
    const WaitAnswer& c = GetParam();
    for (ClosingWaitAnswer answer : {takenWhole(c.typed), takenByteByByte(c.typed)}) {
        EXPECT_EQ(answer.complete(), c.completeBeforeTheEnd);
        answer.takeEndOfInput();
        EXPECT_TRUE(answer.complete());
        EXPECT_EQ(answer.acceptable(), c.accepted);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Answer, ::testing::ValuesIn(closingWaitAnswers()), ByName());

} // namespace
