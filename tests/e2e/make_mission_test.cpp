// make-mission, the sample generator of the build under test, as a process: a number it
// cannot hold is refused with a message and status 2 and writes nothing, never wrapped into
// another number's mission.
#include "gtest/gtest.h"

#include "tests/e2e/e2e_support.h"
#include "tests/support/named_rows.h"

#include <string>
#include <vector>

using namespace missionfix::testing;

namespace {

class MakeMission : public MissionRun {
  protected:
    RunResult make(const std::vector<std::string>& arguments) {
        RunOptions options;
        options.workingDirectory = dir.path();
        return runTool("make-mission", arguments, options);
    }
    // The mission made from `seed`, made twice to see that it is the same both times.
    std::string randomMission(const std::string& seed) {
        const RunResult first = make({"--random", seed, "first.dat"});
        EXPECT_EQ(first.exitStatus, 0) << first.err;
        const RunResult second = make({"--random", seed, "second.dat"});
        EXPECT_EQ(second.exitStatus, 0) << second.err;
        const std::string bytes = file("first.dat");
        EXPECT_SAME_BYTES(file("second.dat"), bytes) << "the same number, the same mission";
        return bytes;
    }
};

TEST_F(MakeMission, EveryNumberOfTheSeedsRangeGivesAMissionOfItsOwn) {
    // 2^32 is the first number a 32-bit size would have lost; 2^64 - 1 is the last one.
    const std::string zero = randomMission("0");
    const std::string past32Bits = randomMission("4294967296");
    const std::string largest = randomMission("18446744073709551615");
    EXPECT_FALSE(zero.empty());
    EXPECT_NE(zero, past32Bits);
    EXPECT_NE(zero, largest);
    EXPECT_NE(past32Bits, largest);
}

struct RefusedNumberCase : NamedRow {
    std::vector<std::string> options; // the option and the number it is given
    // The largest number the message names: the seed's is 2^64 - 1 on every build; a
    // length's is that of the build's size_t, and not looked at.
    std::string largest;
};

class RefusedNumber : public MakeMission,
                      public ::testing::WithParamInterface<RefusedNumberCase> {};

TEST_P(RefusedNumber, IsNamedWithTheRangeAndWritesNothing) {
    const RefusedNumberCase& c = GetParam();
    std::vector<std::string> arguments = c.options;
    arguments.emplace_back("refused.dat");
    const RunResult result = make(arguments);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.out, "");
    for (const std::string& part :
         {"make-mission: " + c.options.front() + " takes a whole number from 0 to " + c.largest,
          ", not \"" + c.options.back() + "\""}) {
        EXPECT_NE(result.err.find(part), std::string::npos) << result.err;
    }
    EXPECT_FALSE(exists("refused.dat"));
}

constexpr const char* kLargestSeed = "18446744073709551615";

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedNumber,
    ::testing::Values(
        RefusedNumberCase{"SeedOf2To64", {"--random", "18446744073709551616"}, kLargestSeed},
        RefusedNumberCase{
            "SeedFarPast2To64", {"--random", "99999999999999999999999"}, kLargestSeed},
        RefusedNumberCase{"NegativeSeed", {"--random", "-1"}, kLargestSeed},
        RefusedNumberCase{"SeedWithAPlus", {"--random", "+5"}, kLargestSeed},
        RefusedNumberCase{"SeedWithABlank", {"--random", " 5"}, kLargestSeed},
        RefusedNumberCase{"SeedWithLetters", {"--random", "5x"}, kLargestSeed},
        RefusedNumberCase{"EmptySeed", {"--random", ""}, kLargestSeed},
        RefusedNumberCase{"NegativeTextLength", {"--turn-text", "-1"}, ""},
        RefusedNumberCase{"NegativeTrailingLength", {"--trailing", "-100"}, ""}),
    ByName());

} // namespace
