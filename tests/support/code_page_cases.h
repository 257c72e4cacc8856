// Text in a code page, case by case: one '?' for each character the page lacks and never a
// lookalike, the cut at a byte count, and the exact conversion. One table, run twice: by the
// unit tests of the rules on the test pages of code_pages.h (tests/unit/code_page_test.cpp),
// and by the Windows door's tests on Windows' own conversion to the page of the same number
// (tests/door/code_page_test.cpp), so that the test pages are checked against the real ones.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace missionfix::testing {

struct ConversionCase {
    const char* name;
    unsigned codePage; // Windows' number for it: 1252, 932, 65001...
    std::string text;
    std::string bytes; // with '?' for each character the page lacks
    bool exact;        // whether the page holds every character
};

struct CutCase {
    const char* name;
    unsigned codePage;
    std::string text;
    std::string bytes; // the first 32 bytes in the page
};

// The "NAME" chunk holds this many bytes.
inline constexpr std::size_t kCutAt = 32;

const std::vector<ConversionCase>& conversionCases();
const std::vector<CutCase>& cutCases();

inline void PrintTo(const ConversionCase& c, std::ostream* os) {
    *os << c.name << " (code page " << c.codePage << ")";
}
inline void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.name << " (code page " << c.codePage << ")";
}

} // namespace missionfix::testing
