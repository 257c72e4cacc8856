// Answers typed at the closing wait, and how the wait takes them. The grammar's unit table
// feeds each one to the answer's reader; the end-to-end table types each one into the program
// after its usage lines and after a failure.
#pragma once

#include "tests/support/named_rows.h"

#include <ostream>
#include <string>
#include <vector>

namespace missionfix::testing {

struct WaitAnswer : NamedRow {
    std::string typed;
    // The answer ends before the input does: nothing after it is read.
    bool completeBeforeTheEnd;
    // The wait ends quietly with status 0; otherwise "Invalid numeric input" and status 1.
    bool accepted;
};

std::vector<WaitAnswer> closingWaitAnswers();

} // namespace missionfix::testing
