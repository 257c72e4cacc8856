// Code pages for the tests, written from the code pages' own tables rather than asked of a
// system, so that the rules over them run on any machine:
//   - code page 1252, the ANSI code page of Western Windows systems (and of wine in an English
//     locale), which the end-to-end tests expect of the Windows program;
//   - a few characters of code page 932, double-byte, whose second byte may be a backslash
//     (表 is 95 5C), a vertical bar (ポ is 83 7C) or a lead byte itself (亜 is 88 9F);
//   - UTF-8, which Windows 10 and later may use as the ANSI code page, as Windows converts to
//     it without flags: a surrogate without its partner becomes U+FFFD;
//   - names as bytes, as POSIX systems hold them: every byte a character of its own, kept as
//     it is;
//   - ASCII and the few characters of code pages 1250, 1251, 936, 949 and 950 that the shared
//     cases use (code_page_cases.h), in the bytes of the page.
#pragma once

#include "text/code_page.h"

#include <string>
#include <string_view>

namespace missionfix::testing {

const text::CodePage& codePage1252();
const text::CodePage& doubleByteCodePage();
const text::CodePage& utf8CodePage();
const text::CodePage& bytesCodePage();
// The test page that stands for Windows' code page of that number, as above.
const text::CodePage& testCodePage(unsigned number);

// The text `times` times over: names long enough to be cut.
std::string repeated(std::string_view text, int times);

} // namespace missionfix::testing
