// Paths derived from the input path: mission name, repaired copy, land picture.
#include "gtest/gtest.h"

#include "mission/repair.h"
#include "picture/land_picture.h"

namespace {

using missionfix::landPicturePathOf;
using missionfix::missionNameOf;
using missionfix::repairedCopyPathOf;

struct PathCase {
    std::string input, missionName, repairedCopy;
};

// Must stay in the namespace of PathCase, where gtest finds it by argument-dependent lookup; a
// failure then shows the quoted input path.
void PrintTo(const PathCase& c, std::ostream* os) {
    *os << "\"" << c.input << "\"";
}

class DerivedPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(DerivedPaths, FollowTheInputPath) {
    const PathCase& c = GetParam();
    EXPECT_EQ(missionNameOf(c.input), c.missionName);
    EXPECT_EQ(repairedCopyPathOf(c.input), c.repairedCopy);
    // The picture's path keeps the extension: hill.dat gives hill.dat.bmp.
    EXPECT_EQ(landPicturePathOf(c.input), c.input + ".bmp");
}

// The name loses what follows the last dot, but only if no backslash, slash or colon comes after
// that dot: C:hill.x gives C:hill, while a.b:c stays whole. The copy adds "._" and the input's
// last two characters, or fewer if it is shorter, so x gives x._x and an empty path just "._".
INSTANTIATE_TEST_SUITE_P(
    Table, DerivedPaths,
    ::testing::Values(PathCase{"D:\\maps\\hill.dat", "D:\\maps\\hill", "D:\\maps\\hill.dat._at"},
                      PathCase{"hill", "hill", "hill._ll"}, PathCase{"x", "x", "x._x"},
                      PathCase{".dat", "", ".dat._at"},
                      PathCase{"C:\\a.b\\hill", "C:\\a.b\\hill", "C:\\a.b\\hill._ll"},
                      PathCase{"/maps/a.b/hill", "/maps/a.b/hill", "/maps/a.b/hill._ll"},
                      PathCase{"C:hill.x", "C:hill", "C:hill.x._.x"},
                      PathCase{"a.b:c", "a.b:c", "a.b:c._:c"}, PathCase{"dir/", "dir/", "dir/._r/"},
                      PathCase{"hill.", "hill", "hill.._l."}, PathCase{"", "", "._"}));

} // namespace
