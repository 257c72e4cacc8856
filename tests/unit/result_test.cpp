// The door's answers: a value or an error code, never both, and neither readable as the other.
#include "gtest/gtest.h"

#include "platform/conditions.h"
#include "platform/system.h"

#include <set>
#include <string>

using namespace missionfix::platform;

namespace {

TEST(Result, ASuccessHoldsItsValueAndNoCode) {
    const Result<std::string> answer = success(std::string("hill.dat"));
    EXPECT_FALSE(answer.failed());
    EXPECT_EQ(answer.value(), "hill.dat");
}

TEST(Result, AFailureHoldsItsCode) {
    const Result<std::string> answer = failure<std::string>(ENOENT);
    EXPECT_TRUE(answer.failed());
    EXPECT_EQ(answer.error(), ENOENT);
}

// A handle is an int on POSIX systems, as a code is: the two must still not be confused.
TEST(Result, AnIntValueIsNoCodeAndACodeNoValue) {
    const Result<int> opened = success(3);
    const Result<int> refused = failure<int>(3);
    EXPECT_FALSE(opened.failed());
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(opened.value(), 3);
    EXPECT_EQ(refused.error(), 3);
}

TEST(ResultDeathTest, TheValueOfAFailureCannotBeRead) {
    const Result<int> refused = failure<int>(EBADF);
    EXPECT_DEATH((void)refused.value(), "");
}

TEST(ResultDeathTest, TheCodeOfASuccessCannotBeRead) {
    const Status done = success();
    EXPECT_DEATH((void)done.error(), "");
}

// Walks the enum, not the rows, so that a condition added without its row is found.
TEST(Conditions, EachHasItsOwnRowAndCodeOnEachSystem) {
    std::set<int> posix;
    std::set<int> windows;
    for (std::size_t value = 0; value < kConditionCount; ++value) {
        const auto condition = static_cast<Condition>(value);
        const ConditionCodes& codes = codesOf(condition);
        EXPECT_EQ(codes.condition, condition) << "the row at " << value;
        EXPECT_TRUE(posix.insert(codes.posix).second) << "POSIX code " << codes.posix << " twice";
        EXPECT_TRUE(windows.insert(codes.windows).second)
            << "Windows code " << codes.windows << " twice";
        EXPECT_NE(codes.posix, 0);
        EXPECT_NE(codes.windows, 0);
    }
    EXPECT_EQ(codeOf(Condition::notAFileOnADisk), ESPIPE);
}

TEST(ConditionsDeathTest, AValueThatIsNoConditionHasNoCode) {
    EXPECT_DEATH((void)codeOf(Condition::count), "");
    EXPECT_DEATH((void)codeOf(static_cast<Condition>(kConditionCount + 3)), "");
}

} // namespace
