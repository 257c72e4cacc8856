// What a run must write (see expected_outputs.h).
#include "tests/support/expected_outputs.h"

#include <cstdint>

namespace missionfix::testing {

::testing::AssertionResult sameBytes(const char* actualExpr, const char* expectedExpr,
                                     const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    const auto around = [at](const std::string& bytes) {
        return ::testing::PrintToString(bytes.substr(at, 16));
    };
    return ::testing::AssertionFailure()
           << actualExpr << " differs from " << expectedExpr << ": " << actual.size()
           << " bytes against " << expected.size() << ", first difference at offset " << at << ": "
           << around(actual) << " against " << around(expected);
}

std::string expectedRepairedCopy(samples::MissionParts parts, std::string_view missionName,
                                 std::string_view repairedText) {
    if (parts.form == samples::MissionForm::editor) {
        parts.form = samples::MissionForm::fixed;
        parts.nameBody = std::string(missionName.substr(0, 32));
        parts.nameBody.resize(32, '\0');
        parts.authBody = std::string(2000, '\0');
        parts.landId = "LAND";
    }
    parts.textBody = std::string(repairedText);
    parts.trailing.clear();
    std::string bytes = samples::buildMission(parts);
    samples::writeU32le(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    return bytes;
}

std::string expectedRepairedCopy(const samples::MissionParts& parts, std::string_view missionName) {
    return expectedRepairedCopy(parts, missionName, parts.textBody);
}

std::string expectedPicture(const samples::Land& land) {
    return samples::expectedLandPicture(land.palette, land.pixels);
}

} // namespace missionfix::testing
