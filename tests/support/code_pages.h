// Code pages for the tests, so that the rules over them run on any machine:
//   - the pages of the data of text/code_pages/ (those its code_pages.json lists), made from
//     Windows' own conversion and read here as the page's core reads them
//     (text/table_code_page.h): 1252 is the ANSI code page of Western Windows systems (and of
//     wine in an English locale), which the end-to-end tests expect of the Windows program;
//     932 is double-byte, its second byte may be a backslash (表 is 95 5C), a vertical bar (ポ
//     is 83 7C) or a lead byte itself (亜 is 88 9F);
//   - UTF-8, which Windows 10 and later may use as the ANSI code page, as Windows converts to
//     it without flags: a surrogate without its partner becomes U+FFFD;
//   - names as bytes, as POSIX systems hold them: every byte a character of its own, kept as
//     it is.
#pragma once

#include "text/code_page.h"
#include "text/table_code_page.h"

#include <string>
#include <string_view>
#include <vector>

namespace missionfix::testing {

// The code-page numbers text/code_pages/code_pages.json lists, whose data is there, in the order
// the page offers them.
const std::vector<unsigned>& dataCodePageNumbers();
// The path of that page's data file.
std::string dataCodePagePath(unsigned number);
// That page's file as it is, and its table, read once; both throw std::runtime_error, naming the
// file and what is wrong with it, when it cannot be read.
const std::string& dataCodePageFile(unsigned number);
text::CodePageTableView dataCodePageTable(unsigned number);
// The page of that table.
const text::CodePage& dataCodePage(unsigned number);

const text::CodePage& codePage1252();
const text::CodePage& doubleByteCodePage(); // 932
const text::CodePage& utf8CodePage();
const text::CodePage& bytesCodePage();
// The test page that stands for Windows' code page of that number: the data's, or UTF-8's.
const text::CodePage& testCodePage(unsigned number);

// The text `times` times over: names long enough to be cut.
std::string repeated(std::string_view text, int times);

} // namespace missionfix::testing
