// Splitting a Windows command line: blanks and control characters separate, double quotes
// group and are dropped, empty arguments count as nothing.
#include "gtest/gtest.h"

#include "text/command_line.h"

namespace {

using missionfix::splitCommandLine;
using Words = std::vector<std::string>;

struct SplitCase {
    std::string commandLine;
    Words arguments;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << "\"" << c.commandLine << "\"";
}

class CommandLine : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLine, SplitsIntoArguments) {
    EXPECT_EQ(splitCommandLine(GetParam().commandLine), GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(SplitCase{"", {}}, SplitCase{"missionfix.exe", {"missionfix.exe"}},
                      SplitCase{"fix.exe C:\\maps\\hill.dat", {"fix.exe", "C:\\maps\\hill.dat"}},
                      SplitCase{"\"C:\\Program Files\\fix.exe\" \"C:\\My Maps\\hill.dat\"",
                                {"C:\\Program Files\\fix.exe", "C:\\My Maps\\hill.dat"}},
                      SplitCase{"fix.exe   a\tb\r\nc", {"fix.exe", "a", "b", "c"}},
                      SplitCase{"fix.exe \"\" a", {"fix.exe", "a"}},
                      SplitCase{"fix.exe a\"\"b", {"fix.exe", "ab"}},
                      SplitCase{"fix.exe C:\\My\" \"Maps\\hill.dat",
                                {"fix.exe", "C:\\My Maps\\hill.dat"}},
                      SplitCase{"fix.exe \"unclosed quote", {"fix.exe", "unclosed quote"}},
                      SplitCase{"fix.exe \"\"\"\" \"\"", {"fix.exe"}},
                      SplitCase{"  fix.exe  a  ", {"fix.exe", "a"}},
                      SplitCase{"fix.exe \x01"
                                "a\x1f"
                                "b",
                                {"fix.exe", "a", "b"}}));

} // namespace
