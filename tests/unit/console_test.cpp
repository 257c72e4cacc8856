// The closing wait's integers and the unhandled-error report.
#include "gtest/gtest.h"

#include "app/console.h"
#include "app/dialogue.h"

namespace {

using missionfix::parseConsoleInteger;

struct IntegerCase {
    std::string word;
    std::optional<std::int32_t> value;
};

void PrintTo(const IntegerCase& c, std::ostream* os) {
    if (c.word.size() > 40) {
        *os << "\"" << c.word.substr(0, 20) << "...\" (" << c.word.size() << " characters)";
    } else {
        *os << "\"" << c.word << "\"";
    }
}

class ConsoleInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ConsoleInteger, ParsesLikeTheClosingWait) {
    EXPECT_EQ(parseConsoleInteger(GetParam().word), GetParam().value)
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
                      IntegerCase{"+0", 0}, IntegerCase{"0", 0}, IntegerCase{"+-1", std::nullopt}));

// Words far longer than any number: their value decides, not their length, and none of them
// is stored.
INSTANTIATE_TEST_SUITE_P(
    LongWords, ConsoleInteger,
    ::testing::Values(IntegerCase{std::string(1000000, '0') + "5", 5},
                      IntegerCase{"-" + std::string(1000000, '0') + "2147483648", INT32_MIN},
                      IntegerCase{std::string(1000000, '0') + "2147483648", std::nullopt},
                      IntegerCase{"$" + std::string(1000000, '0') + "FFFFFFFF", -1},
                      IntegerCase{"0x" + std::string(1000000, '0') + "100000000", std::nullopt},
                      IntegerCase{std::string(1000000, '0'), 0},
                      IntegerCase{std::string(1000000, '9'), std::nullopt},
                      IntegerCase{std::string(1000000, '0') + "x", std::nullopt},
                      IntegerCase{"5" + std::string(1000000, 'a'), std::nullopt}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(UnhandledErrorReport, NamesKindModuleAddressAndEndsMessageWithFullStop) {
    EXPECT_EQ(missionfix::unhandledErrorReport("EInOutError", "missionfix.exe", 0x1A2B,
                                               "Invalid numeric input"),
              "Exception EInOutError in module missionfix.exe at 00001A2B.\r\n"
              "Invalid numeric input.\r\n\r\n");
}

TEST(UnhandledErrorReport, KeepsAnExistingFullStop) {
    EXPECT_EQ(missionfix::unhandledErrorReport("EInOutError", "m", 0, "Done."),
              "Exception EInOutError in module m at 00000000.\r\nDone.\r\n\r\n");
}

} // namespace
