// A code page held as a table (text/table_code_page.h): its characters, its data form read and
// written, and the data of text/code_pages/ itself, well formed and as Windows' pages are
// shaped. That the data is Windows' own conversion, code point by code point, the Windows
// door's tests show (tests/door/code_page_test.cpp); the shared code-page cases run on these
// pages in code_page_test.cpp.
#include "gtest/gtest.h"

#include "tests/support/code_pages.h"
#include "tests/support/named_rows.h"
#include "text/table_code_page.h"
#include "text/utf.h"

#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using missionfix::testing::ByName;
using missionfix::testing::dataCodePageFile;
using missionfix::testing::dataCodePageNumbers;
using missionfix::testing::dataCodePageTable;
using missionfix::testing::NamedRow;
using missionfix::text::codePageData;
using missionfix::text::CodePageTable;
using missionfix::text::CodePageTableView;
using missionfix::text::kCodePageTableSize;
using missionfix::text::readCodePageData;
using missionfix::text::TableCodePage;

std::optional<std::vector<std::uint16_t>> read(const std::string& data) {
    std::string error;
    return readCodePageData(data, error);
}

std::string errorOf(const std::string& data) {
    std::string error;
    EXPECT_FALSE(readCodePageData(data, error)) << data;
    return error;
}

CodePageTableView viewOf(const std::vector<std::uint16_t>& table) {
    return CodePageTableView(table.data(), kCodePageTableSize);
}

// ASCII but for 'A', é in one byte, Ł and 図 in two.
const std::string kSmallData = "00 0000 65\n"
                               "42 0042 62\n"
                               "E9 00E9\n"
                               "907D 56F3\n"
                               "A3A3 0141\n";

TEST(TableCodePage, GivesEachCharacterItsBytesOrNothing) {
    const std::optional<std::vector<std::uint16_t>> table = read(kSmallData);
    ASSERT_TRUE(table);
    const TableCodePage page(viewOf(*table));
    EXPECT_EQ(page.characterBytes(std::string(1, '\0')), std::string(1, '\0'));
    EXPECT_EQ(page.characterBytes("@"), "@");
    EXPECT_EQ(page.characterBytes("A"), std::nullopt);
    EXPECT_EQ(page.characterBytes("é"), "\xE9");
    EXPECT_EQ(page.characterBytes("図"), "\x90\x7D");
    EXPECT_EQ(page.characterBytes("Ł"), "\xA3\xA3");
    EXPECT_EQ(page.characterBytes("Ó"), std::nullopt);
    EXPECT_EQ(page.characterBytes("🗺"), std::nullopt);
    // A surrogate without its partner, and a byte that starts no character (0xE9 is é's byte in
    // the page, but not é in UTF-8).
    EXPECT_EQ(page.characterBytes("\xED\xA0\xBD"), std::nullopt);
    EXPECT_EQ(page.characterBytes("\xE9"), std::nullopt);
}

TEST(CodePageData, IsWrittenInRunsInTheOrderOfTheBytes) {
    std::vector<std::uint16_t> table(kCodePageTableSize, 0);
    for (std::uint16_t c = 1; c < 0x80; ++c) {
        table[c] = c;
    }
    table['A'] = 0;
    table[0x3042] = 0x82A0; // あ, then ぃ and い a byte apart each
    table[0x3043] = 0x82A1;
    table[0x3044] = 0x82A2;
    table[0x0100] = 0x82A3; // next in bytes, not in code points: a run of its own
    table[0x20AC] = 0x80;   // a single byte after ASCII, before every double one
    EXPECT_EQ(codePageData(viewOf(table)), "00 0000 65\n"
                                           "42 0042 62\n"
                                           "80 20AC\n"
                                           "82A0 3042 3\n"
                                           "82A3 0100\n");
}

TEST(CodePageData, ReadsBackWhatItWrites) {
    const std::optional<std::vector<std::uint16_t>> table = read(kSmallData);
    ASSERT_TRUE(table);
    EXPECT_EQ(codePageData(viewOf(*table)), kSmallData);
}

TEST(CodePageData, ReadsCommentsAndEmptyLines) {
    const std::optional<std::vector<std::uint16_t>> table =
        read("# a page\n\n00 0000\n# the euro\n80 20AC\n");
    ASSERT_TRUE(table);
    EXPECT_EQ((*table)[0x20AC], 0x80);
    EXPECT_EQ((*table)['a'], 0);
}

struct MalformedCase : NamedRow {
    std::string data;
    std::string error;
};

class MalformedCodePageData : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedCodePageData, IsRefusedWithItsLine) {
    EXPECT_EQ(errorOf(GetParam().data), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedCodePageData,
    ::testing::ValuesIn(std::vector<MalformedCase>{
        {"OneField", "00 0000\n41\n", "line 2: not BYTES CODE_POINT [COUNT]: 41"},
        {"FourFields", "00 0000 1 2\n", "line 1: not BYTES CODE_POINT [COUNT]: 00 0000 1 2"},
        {"ThreeDigitBytes", "00 0000\n041 0041\n",
         "line 2: the bytes are not two or four hexadecimal digits: 041 0041"},
        {"BytesNotHex", "00 0000\n4G 0041\n",
         "line 2: the bytes are not two or four hexadecimal digits: 4G 0041"},
        {"LeadByteZero", "00 0000\n0041 0041\n", "line 2: a lead byte of 0: 0041 0041"},
        {"ShortCodePoint", "00 0000\n41 41\n",
         "line 2: the code point is not four hexadecimal digits: 41 41"},
        {"CountZero", "00 0000\n41 0041 0\n",
         "line 2: the count is not a number above 0: 41 0041 0"},
        {"CountNotDecimal", "00 0000\n41 0041 1A\n",
         "line 2: the count is not a number above 0: 41 0041 1A"},
        {"BeyondThePlane", "00 0000\nFE FFFF 2\n", "line 2: the run goes beyond U+FFFF: FE FFFF 2"},
        // A count that would wrap around if added to the code point.
        {"HugeCount", "00 0000\n41 0041 18446744073709551615\n",
         "line 2: the run goes beyond U+FFFF: 41 0041 18446744073709551615"},
        {"SingleBytesIntoDouble", "00 0000\nFF 0100 2\n",
         "line 2: the run's bytes change length: FF 0100 2"},
        {"CodePointTwice", "00 0000 128\n80 0041\n", "line 2: U+0041 is listed twice: 80 0041"},
        {"Surrogate", "00 0000\n8140 D800\n",
         "line 2: U+D800 is a surrogate, no character: 8140 D800"},
        {"ZeroOfAnotherByte", "01 0000\n", "line 1: code point 0 is byte 0, and only it: 01 0000"},
        {"ByteZeroOfAnotherCodePoint", "00 0000\n00 0041\n",
         "line 2: code point 0 is byte 0, and only it: 00 0041"},
        {"NoCodePointZero", "41 0041\n", "code point 0 is not listed"},
    }),
    ByName());

// The data of text/code_pages/, page by page.
class CodePageTables : public ::testing::TestWithParam<unsigned> {};

std::string withoutComments(const std::string& file) {
    std::istringstream lines(file);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() != '#') {
            out += line + "\n";
        }
    }
    return out;
}

// The file as its data form writes it: nothing out of order, no run left split, so that two
// makings of one page differ only where the page does.
TEST_P(CodePageTables, AreInTheFormTheirDataIsWrittenIn) {
    const std::string& file = dataCodePageFile(GetParam());
    EXPECT_EQ(codePageData(dataCodePageTable(GetParam())), withoutComments(file));
}

TEST_P(CodePageTables, SayWhatMadeThem) {
    const std::string& file = dataCodePageFile(GetParam());
    EXPECT_EQ(file.rfind("# Code page " + std::to_string(GetParam()) + " (", 0), 0u);
    EXPECT_NE(file.find("\n# Made by `make code-page-tables` under wine "), std::string::npos);
}

TEST_P(CodePageTables, HoldAsciiAsItIs) {
    const CodePageTableView table = dataCodePageTable(GetParam());
    for (std::uint16_t c = 1; c < 0x80; ++c) {
        EXPECT_EQ(table[c], c) << "U+" << std::hex << c;
    }
}

// A byte that starts a character of two is no character of its own: the cut of a name in whole
// characters counts on it.
TEST_P(CodePageTables, HaveNoLeadByteThatIsACharacter) {
    const CodePageTableView table = dataCodePageTable(GetParam());
    std::vector<bool> lead(0x100, false);
    for (const std::uint16_t entry : table) {
        if (entry > 0xFF) {
            lead[entry >> 8] = true;
        }
    }
    for (std::size_t c = 0; c < table.size(); ++c) {
        EXPECT_FALSE(table[c] != 0 && table[c] <= 0xFF && lead[table[c]])
            << "U+" << std::hex << c << " is byte " << table[c] << ", a lead byte";
    }
}

// Windows converts with WC_NO_BEST_FIT_CHARS: bytes it gives read back as that one character,
// so no two characters share their bytes.
TEST_P(CodePageTables, GiveNoTwoCharactersTheSameBytes) {
    const CodePageTableView table = dataCodePageTable(GetParam());
    std::map<std::uint16_t, std::size_t> characterOf;
    for (std::size_t c = 1; c < table.size(); ++c) {
        if (table[c] == 0) {
            continue;
        }
        const auto [first, fresh] = characterOf.emplace(table[c], c);
        EXPECT_TRUE(fresh) << std::hex << "U+" << first->second << " and U+" << c << " are both "
                           << table[c];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CodePageTables, ::testing::ValuesIn(dataCodePageNumbers()),
                         [](const auto& info) { return "CodePage" + std::to_string(info.param); });

} // namespace
