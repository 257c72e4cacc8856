// What a run must write, derived from the sample parts rather than from the program's own
// code: the repaired copy and the land picture; and a comparison of bytes that names the
// first difference. For the unit tests of the repair on streams and the end-to-end tests of
// the program alike.
#pragma once

#include "gtest/gtest.h"

#include "tools/sample_mission.h"

#include <string>
#include <string_view>

namespace missionfix::testing {

// The sample mission's text chunk after the repair.
inline constexpr std::string_view kSampleRepairedText = "[rules]\nTurn=99 \nWind=3\n";

// The repaired copy of a mission built from `parts`, given the mission name the program
// derives and the text body after the "Turn=100" replacement.
std::string expectedRepairedCopy(samples::MissionParts parts, std::string_view missionName,
                                 std::string_view repairedText);
std::string expectedRepairedCopy(const samples::MissionParts& parts, std::string_view missionName);

// The land picture of a land: header, palette as blue-green-red-zero, rows bottom-up.
std::string expectedPicture(const samples::Land& land);

// Compares file contents; on a difference it reports the sizes and the first differing
// offset instead of printing megabytes.
::testing::AssertionResult sameBytes(const char* actualExpr, const char* expectedExpr,
                                     const std::string& actual, const std::string& expected);
#define EXPECT_SAME_BYTES(actual, expected)                                                        \
    EXPECT_PRED_FORMAT2(::missionfix::testing::sameBytes, actual, expected)

} // namespace missionfix::testing
