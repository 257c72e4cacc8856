// The shared code-page cases (tests/support/code_page_cases.h) on Windows' own conversion to
// the page of each case's number, through the door's windowsCodePage(), the conversion that
// ansiCodePage() ships with: what the test pages of the Linux tests expect, the real pages must
// give. And the code-page tables of text/code_pages/, which the Linux tests and the browser page
// convert with, against that conversion, every code point of every page.
#include "gtest/gtest.h"

#include "platform/system.h"
#include "platform/windows_code_page.h"
#include "tests/support/code_page_cases.h"
#include "tests/support/code_pages.h"
#include "tests/support/named_rows.h"
#include "text/code_page.h"
#include "text/table_code_page.h"
#include "text/utf.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

using missionfix::platform::windowsCodePage;
using missionfix::testing::ByName;
using missionfix::testing::ConversionCase;
using missionfix::testing::conversionCases;
using missionfix::testing::CutCase;
using missionfix::testing::cutCases;
using missionfix::testing::kCutAt;
using missionfix::text::CodePage;
using missionfix::text::toCodePage;
using missionfix::text::toCodePageExactly;

std::string skipReason(unsigned number) {
    return "this system has no code page " + std::to_string(number);
}

class WindowsConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(WindowsConversion, GivesOneQuestionMarkPerLackingCharacter) {
    const ConversionCase& c = GetParam();
    const std::unique_ptr<const CodePage> page = windowsCodePage(c.codePage);
    if (!page) {
        GTEST_SKIP() << skipReason(c.codePage);
    }
    EXPECT_EQ(toCodePage(c.text, *page), c.bytes);
}

TEST_P(WindowsConversion, IsExactOnlyWhenThePageHoldsEveryCharacter) {
    const ConversionCase& c = GetParam();
    const std::unique_ptr<const CodePage> page = windowsCodePage(c.codePage);
    if (!page) {
        GTEST_SKIP() << skipReason(c.codePage);
    }
    EXPECT_EQ(toCodePageExactly(c.text, *page),
              c.exact ? std::optional<std::string>(c.bytes) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsConversion, ::testing::ValuesIn(conversionCases()),
                         ByName());

class WindowsCutAtThirtyTwoBytes : public ::testing::TestWithParam<CutCase> {};

TEST_P(WindowsCutAtThirtyTwoBytes, CountsThePagesBytes) {
    const CutCase& c = GetParam();
    const std::unique_ptr<const CodePage> page = windowsCodePage(c.codePage);
    if (!page) {
        GTEST_SKIP() << skipReason(c.codePage);
    }
    EXPECT_EQ(toCodePage(c.text, *page, kCutAt), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsCutAtThirtyTwoBytes, ::testing::ValuesIn(cutCases()),
                         ByName());

// The tables of text/code_pages/ against Windows' own conversion, every code point of the Basic
// Multilingual Plane; the first differences are named.
class WindowsAgainstTheTables : public ::testing::TestWithParam<unsigned> {};

std::string shown(const std::optional<std::string>& bytes) {
    if (!bytes) {
        return "lacking";
    }
    std::string out;
    for (const char byte : *bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(byte));
        out += out.empty() ? "" : " ";
        out += digits;
    }
    return out;
}

TEST_P(WindowsAgainstTheTables, GiveEveryCodePointTheSameBytes) {
    constexpr int kNamed = 10;
    const unsigned number = GetParam();
    const std::unique_ptr<const CodePage> windows = windowsCodePage(number);
    if (!windows) {
        GTEST_SKIP() << skipReason(number);
    }
    const CodePage& table = missionfix::testing::dataCodePage(number);
    int differences = 0;
    std::ostringstream named;
    for (std::size_t codePoint = 0; codePoint < missionfix::text::kCodePageTableSize; ++codePoint) {
        const std::string character =
            missionfix::text::toUtf8(std::u16string(1, static_cast<char16_t>(codePoint)));
        const std::optional<std::string> bytes = windows->characterBytes(character);
        const std::optional<std::string> tabled = table.characterBytes(character);
        if (bytes != tabled && ++differences <= kNamed) {
            char name[8];
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
            named << "\n  " << name << ": Windows " << shown(bytes) << ", the table "
                  << shown(tabled);
        }
    }
    EXPECT_EQ(differences, 0) << "code page " << number << " differs from "
                              << missionfix::testing::dataCodePagePath(number) << " in "
                              << differences << " code points, the first:" << named.str()
                              << "\n(make code-page-tables makes the tables anew)";
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsAgainstTheTables,
                         ::testing::ValuesIn(missionfix::testing::dataCodePageNumbers()),
                         [](const auto& info) { return "CodePage" + std::to_string(info.param); });

// The system's own page, as the program uses it, meets the cases of its page.
TEST(AnsiCodePage, MeetsTheCasesOfTheSystemsPage) {
    const unsigned system = GetACP();
    int checked = 0;
    for (const ConversionCase& c : conversionCases()) {
        if (c.codePage != system) {
            continue;
        }
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toCodePage(c.text, missionfix::platform::ansiCodePage()), c.bytes);
        ++checked;
    }
    if (checked == 0) {
        GTEST_SKIP() << "no case is of this system's ANSI code page, " << system;
    }
}

TEST(WindowsCodePage, IsNoneForAPageTheSystemLacks) {
    constexpr unsigned kNoSuchPage = 4242;
    ASSERT_FALSE(IsValidCodePage(kNoSuchPage));
    EXPECT_EQ(windowsCodePage(kNoSuchPage), nullptr);
}

} // namespace
