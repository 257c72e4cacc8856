// The program's command-line rule (text/command_line.h) beside Windows' CommandLineToArgvW, on
// awkward lines. Like is compared with like: the program drops its own name and counts empty
// arguments as nothing, so each line starts with a plain program name, and only the words
// after it are compared, CommandLineToArgvW's empty ones left out. Where the two rules differ,
// the row says how and why the program keeps its own.
#include "gtest/gtest.h"

#include "tests/door/door_support.h"
#include "tests/support/named_rows.h"
#include "text/command_line.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <shellapi.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using missionfix::splitCommandLine;
using missionfix::doortest::narrow;
using missionfix::doortest::wide;
using Words = std::vector<std::string>;
using missionfix::testing::ByName;

struct LineCase {
    const char* name;
    std::string arguments; // after "fix.exe "
    Words words;           // by the program's rule
    // CommandLineToArgvW's words where they differ from the program's.
    std::optional<Words> windowsWords;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name << ": fix.exe " << c.arguments;
}

std::string lineOf(const LineCase& c) {
    return "fix.exe " + c.arguments;
}

Words afterTheProgramName(Words words) {
    if (!words.empty()) {
        words.erase(words.begin());
    }
    return words;
}

Words commandLineToArgv(const std::string& line) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(wide(line).c_str(), &count);
    if (arguments == nullptr) {
        ADD_FAILURE() << "CommandLineToArgvW failed: code " << GetLastError();
        return {};
    }
    Words words;
    for (int i = 0; i < count; ++i) {
        std::string word = narrow(arguments[i]);
        if (!word.empty()) {
            words.push_back(std::move(word));
        }
    }
    LocalFree(arguments);
    return words;
}

class AwkwardLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(AwkwardLine, SplitsByTheProgramsRule) {
    EXPECT_EQ(afterTheProgramName(splitCommandLine(lineOf(GetParam()))), GetParam().words);
}

TEST_P(AwkwardLine, CommandLineToArgvWAgreesOrDiffersAsTheRowSays) {
    const LineCase& c = GetParam();
    EXPECT_EQ(afterTheProgramName(commandLineToArgv(lineOf(c))), c.windowsWords.value_or(c.words));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AwkwardLine,
    ::testing::Values(
        LineCase{"Plain", "C:\\maps\\hill.dat", {"C:\\maps\\hill.dat"}, std::nullopt},
        LineCase{"QuotedBlanks",
                 "\"C:\\My Maps\\hill.dat\" b",
                 {"C:\\My Maps\\hill.dat", "b"},
                 std::nullopt},
        LineCase{"QuotesInsideAWord",
                 "C:\\My\" \"Maps\\hill.dat",
                 {"C:\\My Maps\\hill.dat"},
                 std::nullopt},
        LineCase{"EmptyQuotesInsideAWord", "a\"\"b", {"ab"}, std::nullopt},
        LineCase{"UnclosedQuote", "\"unclosed quote", {"unclosed quote"}, std::nullopt},
        LineCase{"EmptyArguments", "\"\" a \"\" \"\"", {"a"}, std::nullopt},
        LineCase{"BlanksAndTabs", "  a\t\tb  ", {"a", "b"}, std::nullopt},
        LineCase{"TrailingBackslash", "C:\\maps\\ b\\", {"C:\\maps\\", "b\\"}, std::nullopt},
        LineCase{"BackslashesNotBeforeAQuote", "a\\\\\\b", {"a\\\\\\b"}, std::nullopt},
        LineCase{"NonAscii",
                 "Łódź \"地図 マップ.dat\" 🗺",
                 {"Łódź", "地図 マップ.dat", "🗺"},
                 std::nullopt},
        // Backslashes are path separators to the program, never escapes: a quoted folder's
        // closing backslash stays. CommandLineToArgvW takes \" as a quote within the word.
        LineCase{"QuotedFolderEndsInABackslash",
                 "\"C:\\My Maps\\\" next",
                 {"C:\\My Maps\\", "next"},
                 Words{"C:\\My Maps\" next"}},
        // An even run before a quote: CommandLineToArgvW halves it.
        LineCase{"TwoBackslashesBeforeAQuote", "a\\\\\"b c\"", {"a\\\\b c"}, Words{"a\\b c"}},
        LineCase{"QuotedPathEndsInTwoBackslashes",
                 "\"C:\\maps\\\\\"",
                 {"C:\\maps\\\\"},
                 Words{"C:\\maps\\"}},
        // An odd run before a quote: CommandLineToArgvW halves it and keeps the quote.
        LineCase{"ThreeBackslashesBeforeAQuote", "a\\\\\\\"b", {"a\\\\\\b"}, Words{"a\\\"b"}},
        // Two quotes within quotes: the program closes and opens again; CommandLineToArgvW
        // keeps one quote.
        LineCase{"DoubledQuoteWithinQuotes", "\"a\"\"b\"", {"ab"}, Words{"a\"b"}},
        // Control characters separate arguments to the program; CommandLineToArgvW splits at
        // blanks and tabs only.
        LineCase{"ControlCharacters",
                 "a\x01"
                 "b\x1f"
                 "c",
                 {"a", "b", "c"},
                 Words{"a\x01"
                       "b\x1f"
                       "c"}}),
    ByName());

// The first word is the program's own name, which the program drops: both rules agree on where
// it ends when it is quoted, blanks and all.
TEST(ProgramName, EndsWhereCommandLineToArgvWEndsIt) {
    const std::string line = "\"C:\\Program Files\\Mission Fix\\missionfix.exe\" hill.dat";
    const Words expected = {"C:\\Program Files\\Mission Fix\\missionfix.exe", "hill.dat"};
    EXPECT_EQ(splitCommandLine(line), expected);
    EXPECT_EQ(commandLineToArgv(line), expected);
}

} // namespace
