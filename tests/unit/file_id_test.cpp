// Which outputs count as the mission itself: ids that tell nothing never do.
#include "gtest/gtest.h"

#include "platform/file_id.h"
#include "tests/support/named_rows.h"

#include <vector>

namespace {

using missionfix::platform::FileId;
using missionfix::platform::isProtectedFile;
using missionfix::testing::ByName;
using missionfix::testing::NamedRow;

struct IdCase : NamedRow {
    FileId id;
    std::vector<FileId> protectedFiles;
    bool isProtected;
};

class ProtectedFile : public ::testing::TestWithParam<IdCase> {};

TEST_P(ProtectedFile, MatchesOnlyAKnownEqualId) {
    EXPECT_EQ(isProtectedFile(GetParam().id, GetParam().protectedFiles), GetParam().isProtected);
}

const FileId kMission{7, 42, 0};

INSTANTIATE_TEST_SUITE_P(
    Table, ProtectedFile,
    ::testing::Values(IdCase{"SameFile", kMission, {FileId{1, 2, 3}, kMission}, true},
                      // Known ids of other files: another index on the volume, the same index on
                      // another volume, the same lower half with another upper half.
                      IdCase{"OtherFileOfTheVolume", FileId{7, 43, 0}, {kMission}, false},
                      IdCase{"OtherVolume", FileId{8, 42, 0}, {kMission}, false},
                      IdCase{"OtherUpperHalf", FileId{7, 42, 9}, {kMission}, false},
                      // A 128-bit id whose lower half is 0 is known by its upper half.
                      IdCase{"KnownByItsUpperHalfOnly", FileId{7, 0, 9}, {FileId{7, 0, 9}}, true},
                      // The id of a file whose id could not be read, against another such file.
                      IdCase{"UnreadableIdsNeverMatch", FileId{}, {FileId{}}, false},
                      // A file system that gives every file the index 0 on one volume.
                      IdCase{"ZeroIndexNeverMatches", FileId{7, 0, 0}, {FileId{7, 0, 0}}, false},
                      IdCase{"NothingProtected", kMission, {}, false}),
    ByName());

} // namespace
