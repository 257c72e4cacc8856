// Text in a code page: one '?' for each character the page lacks and never a lookalike, the cut
// at a byte count, and the exact conversion, on the test pages (code pages 1252, 932, 1250,
// 1251, 936, 949, 950 and UTF-8 as tests/support/code_pages.h models them). The cases are
// shared with the Windows door's tests, which run them on Windows' own conversion.
#include "gtest/gtest.h"

#include "tests/support/code_page_cases.h"
#include "tests/support/code_pages.h"
#include "tests/support/named_rows.h"
#include "text/code_page.h"

#include <optional>
#include <string>

namespace {

using missionfix::testing::ByName;
using missionfix::testing::ConversionCase;
using missionfix::testing::conversionCases;
using missionfix::testing::CutCase;
using missionfix::testing::cutCases;
using missionfix::testing::kCutAt;
using missionfix::testing::testCodePage;
using missionfix::text::toCodePage;
using missionfix::text::toCodePageExactly;

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesOneQuestionMarkPerLackingCharacter) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(toCodePage(c.text, testCodePage(c.codePage)), c.bytes);
}

TEST_P(Conversion, IsExactOnlyWhenThePageHoldsEveryCharacter) {
    const ConversionCase& c = GetParam();
    EXPECT_EQ(toCodePageExactly(c.text, testCodePage(c.codePage)),
              c.exact ? std::optional<std::string>(c.bytes) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, Conversion, ::testing::ValuesIn(conversionCases()), ByName());

// The "NAME" chunk holds 32 bytes: the name is cut in the page's bytes, not its characters.
class CutAtThirtyTwoBytes : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtThirtyTwoBytes, CountsThePagesBytes) {
    const CutCase& c = GetParam();
    EXPECT_EQ(toCodePage(c.text, testCodePage(c.codePage), kCutAt), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, CutAtThirtyTwoBytes, ::testing::ValuesIn(cutCases()), ByName());

} // namespace
