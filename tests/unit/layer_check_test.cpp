// The layer check: the Layout table of docs/DEVELOPING.md read as rules, and includes that
// reach a layer their folder may not use found and named, with the file, the line and the rule.
#include "gtest/gtest.h"

#include "tests/support/named_rows.h"
#include "tests/support/temp_dir.h"
#include "tools/layer_check.h"

#include <filesystem>

using namespace missionfix::layers;
using missionfix::testing::ByName;
using missionfix::testing::NamedRow;
using missionfix::testing::readFile;
using missionfix::testing::TempDir;
using missionfix::testing::writeFile;

namespace {

// The guide of this very tree, so that the rules tested are the ones the build checks.
std::string projectGuide() {
    // MISSIONFIX_SOURCE_DIR has to be defined as a string when this is compiled.
    return readFile(std::filesystem::path(MISSIONFIX_SOURCE_DIR) / "docs" / "DEVELOPING.md");
}

// Expects exact sets, so a folder added to or dropped from these rows of the guide fails here
// until the test follows.
TEST(LayerRules, AreReadFromTheGuidesLayoutTable) {
    const std::optional<Rules> rules = readRules(projectGuide());
    ASSERT_TRUE(rules.has_value());
    EXPECT_EQ(rules->at("text").folders, std::set<std::string>{});
    EXPECT_EQ(rules->at("platform").folders, std::set<std::string>{"text"});
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments; the sets above have no such comma.
    EXPECT_EQ(rules->at("stream").folders, (std::set<std::string>{"platform", "text"}));
    EXPECT_EQ(rules->at("mission").folders, (std::set<std::string>{"stream", "text"}));
    EXPECT_FALSE(rules->at("mission").folders.contains("platform"))
        << "the door is reached through streams only";
    EXPECT_TRUE(rules->at("tests").anything);
}

TEST(LayerRules, AGuideWithoutTheTableGivesNone) {
    // The row has the shape of a layout row but stands under another heading, so the shape alone
    // must not yield rules.
    EXPECT_FALSE(readRules("# A guide\n\n## Building\n| `text/` | x | nothing |\n").has_value());
}

// A small tree under the project's own rules, with one include planted in it.
class PlantedInclude : public ::testing::Test {
  protected:
    TempDir root;
    // Dereferenced unchecked, so the guide must hold its table; gtest builds the fixture anew for
    // each case, which gives each one its own rules and folder.
    Rules rules = *readRules(projectGuide());

    // Makes the parent folders first, so a case may name a file at any depth, such as
    // stream/deep/inner.h; folders already there are no error.
    void write(const std::string& file, const std::string& text) {
        std::filesystem::create_directories((root / file).parent_path());
        writeFile(root / file, text);
    }
};

// The first string of a row fills the NamedRow base, the rest the fields in order.
struct PlantedCase : NamedRow {
    const char* file;
    const char* text;
    const char* message; // empty: the include keeps to its layer
};

// PlantedInclude already derives from Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Planted : public PlantedInclude, public ::testing::WithParamInterface<PlantedCase> {};

TEST_P(Planted, IsFoundWithItsFileLineAndRule) {
    const PlantedCase& c = GetParam();
    // These two files keep to the rules, so a violation can come only from the planted file.
    // Headers such as platform/system.h are included by cases but not written, so the finding has
    // to rest on the include's text.
    write("text/utf.h", "#pragma once\n#include <string>\n");
    write("mission/chunk.h", "#pragma once\n#include \"stream/stream.h\"\n");
    write(c.file, c.text);
    const std::vector<Violation> found = checkTree(root.path(), rules);
    if (std::string(c.message).empty()) {
        // The message is evaluated only when the expectation fails, and then there is a first
        // element to read.
        EXPECT_TRUE(found.empty()) << found.front().message;
        return;
    }
    // Stops the test before front() when nothing was found, and shows that allowed includes beside
    // the planted one add no violation.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().message, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Planted,
    ::testing::Values(
        PlantedCase{"UpwardFromText", "text/code_page.cpp",
                    "// a comment\n#include \"text/utf.h\"\n#include \"mission/chunk.h\"\n",
                    "text/code_page.cpp:3: includes \"mission/chunk.h\", but text/ may include "
                    "only nothing of the program (docs/DEVELOPING.md, Layout)"},
        PlantedCase{"SidewaysPastTheStreams", "mission/repair.cpp",
                    "#include \"platform/system.h\"\n",
                    "mission/repair.cpp:1: includes \"platform/system.h\", but mission/ may "
                    "include only `stream/`, `text/` (docs/DEVELOPING.md, Layout)"},
        PlantedCase{"InAngleBrackets", "mission/chunk.cpp",
                    "#include <vector>\n#include <platform/system.h>\n",
                    "mission/chunk.cpp:2: includes \"platform/system.h\", but mission/ may "
                    "include only `stream/`, `text/` (docs/DEVELOPING.md, Layout)"},
        PlantedCase{"SystemHeadersInAngleBracketsAreNoLayer", "platform/posix_system.cpp",
                    "#include <sys/stat.h>\n#include <emscripten/emscripten.h>\n", ""},
        PlantedCase{"InAFolderBelow", "stream/deep/inner.h", "  #  include \"app/dialogue.h\"\n",
                    "stream/deep/inner.h:1: includes \"app/dialogue.h\", but stream/ may include "
                    "only `platform/`, `text/` (docs/DEVELOPING.md, Layout)"},
        PlantedCase{"DownwardIsFine", "picture/land_picture.cpp",
                    "#include \"mission/chunk.h\"\n#include \"stream/stream.h\"\n#include "
                    "<vector>\n",
                    ""},
        PlantedCase{"TestsMayIncludeAnything", "tests/unit/x_test.cpp",
                    "#include \"platform/system.h\"\n#include \"app/dialogue.h\"\n", ""}),
    ByName());

} // namespace
