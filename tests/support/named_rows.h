// Tables of test cases whose rows carry a name: GoogleTest names each instance after its row
// (INSTANTIATE_TEST_SUITE_P(..., ByName())) and prints a row as its name, not as its bytes.
#pragma once

#include "gtest/gtest.h"

#include <concepts>
#include <ostream>
#include <string>

namespace missionfix::testing {

// The first member of a row: `struct CutCase : NamedRow { ... }`, made as {"Name", ...}.
struct NamedRow {
    const char* name;
};

// Found by GoogleTest through the row's base; a row printed otherwise has a PrintTo of its own.
template <std::derived_from<NamedRow> Row> void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// The instance name of a row that has a name.
struct ByName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return std::string(info.param.name);
    }
};

} // namespace missionfix::testing
