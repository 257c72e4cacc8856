// The layer check: the rules of tools/layers.txt read, the tree's source folders held to having
// a row each and each row to its folder, includes that reach a layer their file's may not use
// named with the file, the line and the rule, the guide's Layout table held to the rules, and
// what git ignores left out of the tree.
#include "gtest/gtest.h"

#include "tests/support/named_rows.h"
#include "tests/support/temp_dir.h"
#include "tools/git_ignore.h"
#include "tools/layer_check.h"

#include <filesystem>
#include <utility>
#include <vector>

using namespace missionfix::layers;
using missionfix::testing::ByName;
using missionfix::testing::NamedRow;
using missionfix::testing::readFile;
using missionfix::testing::TempDir;
using missionfix::testing::writeFile;

namespace {

// The macro is not defined in this file, so the build has to supply it. LayerRules and, through
// projectRules, Planted read the real tree from here and can fail when tools/layers.txt changes.
// The other tests bring their own rules and texts.
const std::filesystem::path kSourceTree = MISSIONFIX_SOURCE_DIR;

// The rules of this very tree, so that the rules tested are the ones the build checks.
Rules projectRules() {
    // Faults found while reading are dropped here. AreThoseOfTheProjectsRulesFile is the test that
    // holds the same file to having none, so a broken rules file shows up there first.
    return readRules(readFile(kSourceTree / kRulesFile)).rules;
}

// Takes the first list by value, so it can be extended without touching the caller's. The order is
// kept, all of a before all of b, which matters because the expected faults are compared as whole
// vectors.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Pins chosen rows of the real rules file, so a change to what one of these layers may include has
// to be made here too. A missing layer makes at() throw, which fails the test instead of adding an
// empty row. The folders are sets, so their order within a row of the file makes no difference.
TEST(LayerRules, AreThoseOfTheProjectsRulesFile) {
    const ReadRules read = readRules(readFile(kSourceTree / kRulesFile));
    EXPECT_EQ(read.faults, std::vector<std::string>{});
    const Rules& rules = read.rules;
    // An empty set with the flag below unset is a layer that may include no other. The flag has to
    // be checked as well, since it is what lifts the limit for a row of any.
    EXPECT_EQ(rules.at("text").folders, std::set<std::string>{});
    EXPECT_FALSE(rules.at("text").anything);
    EXPECT_EQ(rules.at("platform").folders, std::set<std::string>{"text"});
    EXPECT_EQ(rules.at("stream").folders, (std::set<std::string>{"platform", "text"}));
    EXPECT_EQ(rules.at("mission").folders, (std::set<std::string>{"stream", "text"}));
    // Already implied by the whole set compared above. As a check of its own it prints the reason
    // this one folder has to stay out.
    EXPECT_FALSE(rules.at("mission").folders.contains("platform"))
        << "the door is reached through streams only";
    // Only the absence of platform is pinned for this layer, so its other folders may change
    // without failing this test.
    EXPECT_FALSE(rules.at("web/core").folders.contains("platform")) << "the page has no files";
    EXPECT_TRUE(rules.at("tests").anything);
}

TEST(LayerRules, TheRealTreeKeepsToThem) {
    // The result is optional, so the assertion after it has to stop the test before the value is
    // dereferenced.
    const std::optional<TreeCheck> check = checkTree(kSourceTree);
    ASSERT_TRUE(check.has_value());
    EXPECT_EQ(check->faults, std::vector<std::string>{});
    // Guards against passing for nothing: a walk that found no files would have no include to
    // complain of. The number is a floor well clear of zero, not a count to keep up to date.
    EXPECT_GT(check->sources, 100u) << "the tree's sources were not found";
}

// An aggregate with a base: the first value in a row's braces goes to NamedRow and the rest to the
// members in order. Moving a member therefore means moving the values in every row of the table.
struct RulesCase : NamedRow {
    const char* text;
    std::vector<std::string> faults;
};

class RulesText : public ::testing::TestWithParam<RulesCase> {};

// Compares the whole list, so the wording, the number and the order of the faults all count. A row
// with an empty list demands that the text is read without any.
TEST_P(RulesText, IsReadWithEachFaultNamed) {
    EXPECT_EQ(readRules(GetParam().text).faults, GetParam().faults);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RulesText,
    ::testing::Values(
        RulesCase{"Rows", "# the head\n\ntext/ nothing\r\nweb/core/  text/\ntools/ any\n", {}},
        RulesCase{"FolderWithoutItsSlash",
                  "text nothing\n",
                  {"tools/layers.txt:1: 'text' is no folder with its slash, as text/, which a row "
                   "begins with"}},
        RulesCase{"NoIncludes",
                  "text/ nothing\nrun/\n",
                  {"tools/layers.txt:2: run/ says nothing of what it may include: name the "
                   "folders, or nothing, or any"}},
        RulesCase{"AnyBesideFolders",
                  "text/ nothing\nrun/ text/ any\n",
                  {"tools/layers.txt:2: run/ may include 'any', which is no folder with its "
                   "slash, as text/ (nothing and any stand alone)"}},
        RulesCase{"RowTwice",
                  "text/ nothing\nrun/ text/\nrun/ any\n",
                  {"tools/layers.txt:3: run/ has a row already, at line 2"}},
        RulesCase{"IncludesAFolderWithoutARow",
                  "text/ nothing\nrun/ text/ misson/\n",
                  {"tools/layers.txt:2: run/ may include misson/, which has no row"}}),
    ByName());

// Both web/ and web/core/ hold web/core/page_streams.h, and the longer one wins. Rows are written
// with a closing slash, but the names returned have none.
TEST(LayerOf, IsTheLongestRowAPathLiesIn) {
    const Rules rules = readRules("web/ text/\nweb/core/ text/\ntext/ nothing\n").rules;
    EXPECT_EQ(layerOf("web/core/page_streams.h", rules), "web/core");
    EXPECT_EQ(layerOf("web/core/deep/x.cpp", rules), "web/core");
    // A row matches whole folder names, not leading characters: corex begins with core yet is
    // another folder, so the path falls back to web. For texts/utf.h there is no shorter row to
    // fall back to, and the answer is nullopt.
    EXPECT_EQ(layerOf("web/corex/x.cpp", rules), "web");
    EXPECT_EQ(layerOf("web/x.cpp", rules), "web");
    EXPECT_EQ(layerOf("text/utf.h", rules), "text");
    EXPECT_EQ(layerOf("texts/utf.h", rules), std::nullopt);
    // A file at the root lies in no folder and so has no layer.
    EXPECT_EQ(layerOf("utf.h", rules), std::nullopt);
}

// A small tree of the test's own: files with their text, checked as the build checks the
// project's, its rules given.
class Tree : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so every case starts with a directory
    // of its own and files of one case cannot add faults to another.
    TempDir root;

    // Parent folders are made first because a file cannot be created in a missing one. Folders
    // that exist already are no error, so several files may share one, and a file at the root
    // works the same way.
    void write(const std::string& file, const std::string& text = "") {
        std::filesystem::create_directories((root / file).parent_path());
        writeFile(root / file, text);
    }

    // Joins the faults in a fixed order: those of reading the rules, then those of the folders,
    // then those of the includes. The tables list their expected faults in that order. A fault in
    // the rules does not stop the later checks, and both of these work on the same list of
    // sources, taken from disk at the moment of the call.
    std::vector<std::string> faults(const std::string& rulesText) {
        const ReadRules read = readRules(rulesText);
        const std::vector<std::string> sources = sourceFiles(root.path());
        return joined(joined(read.faults, checkFolders(root.path(), sources, read.rules)),
                      checkIncludes(root.path(), sources, read.rules));
    }
};

// Rules are given as the text of a rules file, and file paths are relative to the temporary root.
// The expected faults stand in the order in which Tree::faults joins them.
struct TreeCase : NamedRow {
    const char* rules;
    std::vector<std::pair<const char*, const char*>> files; // path, text
    std::vector<std::string> faults;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one inherited through Tree.
class Folders : public Tree, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(Folders, AreHeldToTheRules) {
    // All files have to be on disk before faults is called, because it walks the folder then.
    for (const auto& [file, text] : GetParam().files) {
        write(file, text);
    }
    EXPECT_EQ(faults(GetParam().rules), GetParam().faults);
}

// An include that a row of mission/ stream/ allows, so the cases using it get their faults from
// the folders and not from this line.
constexpr const char* kChunk = "#include \"stream/stream.h\"\n";

// A file whose folder has no row gets the folder's fault alone: session/clock.cpp includes
// platform/ and app/ headers, yet neither is reported. That fault names the first source and
// counts the others. In NestedRow, web/ names web/core/ before its row appears, which is allowed,
// and web/core/deep/x.h may include its own layer though the row does not list it. Markdown and
// .js files do not count as sources. The out/ folder matches no ignore pattern; it holds CMake's
// files and is left out all the same.
INSTANTIATE_TEST_SUITE_P(
    Table, Folders,
    ::testing::Values(
        TreeCase{"EachWithItsRow",
                 "mission/ stream/\nstream/ nothing\n",
                 {{"mission/chunk.cpp", kChunk}, {"stream/stream.h", ""}, {"docs/x.md", ""}},
                 {}},
        TreeCase{"FolderWithoutARow",
                 "mission/ stream/\nstream/ nothing\n",
                 {{"mission/chunk.cpp", kChunk},
                  {"stream/stream.h", ""},
                  {"session/clock.cpp", "#include \"platform/system.h\"\n#include \"app/a.h\"\n"},
                  {"session/clock.h", ""}},
                 {"tools/layers.txt: no row of session/, which holds session/clock.cpp and 1 "
                  "more: give it one, with what it may include"}},
        TreeCase{"RowOfAMissingFolder",
                 "mission/ stream/\nstream/ nothing\nsession/ stream/\n",
                 {{"mission/chunk.cpp", kChunk}, {"stream/stream.h", ""}},
                 {"tools/layers.txt:3: session/ is no folder of the tree"}},
        TreeCase{"MisspeltRow",
                 "misson/ stream/\nstream/ nothing\n",
                 {{"mission/chunk.cpp", "#include \"app/dialogue.h\"\n"}, {"stream/stream.h", ""}},
                 {"tools/layers.txt: no row of mission/, which holds mission/chunk.cpp: give it "
                  "one, with what it may include",
                  "tools/layers.txt:1: misson/ is no folder of the tree"}},
        TreeCase{"RowOfAFolderWithoutSources",
                 "mission/ stream/\nstream/ nothing\n",
                 {{"mission/chunk.cpp", kChunk}, {"stream/README.md", ""}},
                 {"tools/layers.txt:2: stream/ holds no source of its own (beside what git "
                  "ignores and folders of rows of their own)"}},
        TreeCase{"SourceAtTheRoot",
                 "stream/ nothing\n",
                 {{"stream/stream.h", ""}, {"main.cpp", ""}},
                 {"tools/layers.txt: the root holds main.cpp, in no folder: move it into its "
                  "layer's"}},
        // web/core/ a layer of its own in web/: the longest row holds a file, and names the
        // layer of what it includes.
        TreeCase{"NestedRow",
                 "web/ text/ web/core/\nweb/core/ stream/ text/\nstream/ nothing\ntext/ nothing\n",
                 {{"web/page.cpp", "#include \"web/core/entry.h\"\n#include \"stream/stream.h\"\n"},
                  {"web/core/entry.h", "#include \"stream/stream.h\"\n#include \"web/page.h\"\n"},
                  {"web/core/deep/x.h", "#include \"web/core/entry.h\"\n#include <text/utf.h>\n"},
                  {"web/page.h", ""},
                  {"stream/stream.h", ""},
                  {"text/utf.h", ""}},
                 {"web/core/entry.h:2: includes \"web/page.h\", but web/core/ may include only "
                  "stream/, text/ (tools/layers.txt:2)",
                  "web/page.cpp:2: includes \"stream/stream.h\", but web/ may include only text/, "
                  "web/core/ (tools/layers.txt:1)"}},
        TreeCase{"NestedRowWithoutSourcesOfItsParent",
                 "web/ text/\nweb/core/ text/\ntext/ nothing\n",
                 {{"web/core/entry.cpp", ""}, {"web/page.js", ""}, {"text/utf.h", ""}},
                 {"tools/layers.txt:1: web/ holds no source of its own (beside what git ignores "
                  "and folders of rows of their own)"}},
        TreeCase{"NestedRowWithoutItsParentsRow",
                 "web/core/ text/\ntext/ nothing\n",
                 {{"web/core/entry.cpp", ""}, {"web/tool.cpp", ""}, {"text/utf.h", ""}},
                 {"tools/layers.txt: no row of web/, which holds web/tool.cpp: give it one, with "
                  "what it may include"}},
        // What git ignores, a build folder and .git are not the tree's.
        TreeCase{"IgnoredAndBuildFoldersLeftOut",
                 "web/ nothing\n",
                 {{".gitignore", "/build-*/\n*.swp\n"},
                  {"web/page.cpp", ""},
                  {"web/test/.gitignore", "node_modules/\n"},
                  {"web/test/node_modules/addon/addon.cc", "#include \"app/a.h\"\n"},
                  {"build-web/gen/x.cpp", ""},
                  {"out/CMakeCache.txt", ""},
                  {"out/CMakeFiles/x.cpp", ""},
                  {".git/hooks/x.cpp", ""},
                  {"web/x.cpp.swp/y.h", "#include \"app/a.h\"\n"}},
                 {}}),
    ByName());

// An include planted in a small tree under the project's own rules.
struct PlantedCase : NamedRow {
    // Has to lie in a folder with a row in the project's rules whenever a message is expected,
    // since the test looks up that row's line.
    const char* file;
    // May hold several includes, but the test expects at most one fault from them.
    const char* text;
    const char* message; // empty: the include keeps to its layer; else ended by its rule's line
};

class Planted : public Tree, public ::testing::WithParamInterface<PlantedCase> {};

// The two files written first keep to the project's rules, so a fault can only come from the
// planted one. Note that stream/stream.h is included without being written: an include is judged
// by its path, whether or not the header exists.
TEST_P(Planted, IsFoundWithItsFileLineAndRule) {
    const PlantedCase& c = GetParam();
    write("text/utf.h", "#pragma once\n#include <string>\n");
    write("mission/chunk.h", "#pragma once\n#include \"stream/stream.h\"\n");
    write(c.file, c.text);
    const Rules rules = projectRules();
    const std::vector<std::string> found =
        checkIncludes(root.path(), sourceFiles(root.path()), rules);
    // Cases without a message end here, before any rule is looked up for them.
    if (std::string(c.message).empty()) {
        EXPECT_EQ(found, std::vector<std::string>{});
        return;
    }
    const int line = rules.at(layerOf(c.file, rules).value()).line;
    EXPECT_EQ(found, std::vector<std::string>{c.message + std::to_string(line) + ")"});
}

// Quotes and angle brackets are treated differently. A quoted path into a folder without a row,
// such as session/clock.h, is a fault, while in angle brackets only a folder with a row counts:
// platform/system.h is caught, sys/stat.h is passed over. Lines are counted over comments too, so
// the fault in text/code_page.cpp is at 3. Spaces around the # do not hide an include. The
// messages spell out the layers allowed by the real rules, so changing those rows means changing
// these texts.
INSTANTIATE_TEST_SUITE_P(
    Table, Planted,
    ::testing::Values(
        PlantedCase{"UpwardFromText", "text/code_page.cpp",
                    "// a comment\n#include \"text/utf.h\"\n#include \"mission/chunk.h\"\n",
                    "text/code_page.cpp:3: includes \"mission/chunk.h\", but text/ may include "
                    "only nothing of the program (tools/layers.txt:"},
        PlantedCase{"SidewaysPastTheStreams", "mission/repair.cpp",
                    "#include \"platform/system.h\"\n",
                    "mission/repair.cpp:1: includes \"platform/system.h\", but mission/ may "
                    "include only stream/, text/ (tools/layers.txt:"},
        PlantedCase{"InAngleBrackets", "mission/chunk.cpp",
                    "#include <vector>\n#include <platform/system.h>\n",
                    "mission/chunk.cpp:2: includes \"platform/system.h\", but mission/ may "
                    "include only stream/, text/ (tools/layers.txt:"},
        PlantedCase{"SystemHeadersInAngleBracketsAreNoLayer", "platform/posix_system.cpp",
                    "#include <sys/stat.h>\n#include <emscripten/emscripten.h>\n", ""},
        PlantedCase{"AFolderOfNoRowInQuotes", "run/mission_run.cpp",
                    "#include \"session/clock.h\"\n",
                    "run/mission_run.cpp:1: includes \"session/clock.h\", but run/ may include "
                    "only mission/, picture/, stream/, text/ (tools/layers.txt:"},
        PlantedCase{"InAFolderBelow", "stream/deep/inner.h", "  #  include \"app/dialogue.h\"\n",
                    "stream/deep/inner.h:1: includes \"app/dialogue.h\", but stream/ may include "
                    "only platform/, text/ (tools/layers.txt:"},
        PlantedCase{"DownwardIsFine", "picture/land_picture.cpp",
                    "#include \"mission/chunk.h\"\n#include \"stream/stream.h\"\n#include "
                    "<vector>\n",
                    ""},
        PlantedCase{"TestsMayIncludeAnything", "tests/unit/x_test.cpp",
                    "#include \"platform/system.h\"\n#include \"app/dialogue.h\"\n", ""}),
    ByName());

// The guide's Layout table against rules of the test's own.
constexpr const char* kRulesOfTheGuide = "web/core/ text/\ntext/ nothing\ntools/ any\n";

// Surrounds the folder table with two decoys: a table of libraries before it, under the same
// heading, and a row of app/ after the next heading. The rules have no row of app/, so reading
// past the section would add a fault to every case built here. Each row passed in has to end with
// its own newline, or the text after it would run into the row.
std::string guideWith(const std::string& rows) {
    return "# Developing\n\n## Layout\n\n| library | folder | links |\n|---|---|---|\n"
           "| `missionfix_text` | `text/` | nothing of the program |\n\n"
           "| folder | what | includes |\n|---|---|---|\n" +
           rows + "\n## The commands\n\n| `app/` | x | `platform/` |\n";
}

// The guide is the complete text, not just its rows, so that a case can also leave out the table
// or put it under another heading.
struct GuideCase : NamedRow {
    std::string guide;
    std::vector<std::string> faults;
};

class Guide : public ::testing::TestWithParam<GuideCase> {};

// All cases share one set of rules, and the line numbers in the expected faults are those of its
// three rows: web/core/ 1, text/ 2, tools/ 3.
TEST_P(Guide, IsHeldToTheRules) {
    EXPECT_EQ(checkGuide(GetParam().guide, readRules(kRulesOfTheGuide).rules), GetParam().faults);
}

// Agreement leaves room for two things: words beside the folder in backticks, as in the first row,
// and a folder absent from the rules when its includes are left empty, as docs/ is here.
const std::string kAgreeing = "| `web/core/` | the core | `text/` (never the door) |\n"
                              "| `text/` | text | nothing |\n"
                              "| `tools/` | tools | any |\n"
                              "| `docs/` | this guide | |\n";

// The comparison runs both ways, so a folder missing from either side is a fault, but docs/ may be
// missing from the guide because no rule names it. Folders are reported in sorted order: `text/`,
// `stream/` in the guide becomes stream/, text/ in the fault. An empty includes cell is a fault
// once the rules give the folder a row. Without the table's header under its heading there is a
// single fault for the table, not one for each folder.
INSTANTIATE_TEST_SUITE_P(
    Table, Guide,
    ::testing::Values(
        GuideCase{"Agreeing", guideWith(kAgreeing), {}},
        GuideCase{"AFolderMore",
                  guideWith(kAgreeing + "| `run/` | a run | `text/` |\n"),
                  {"docs/DEVELOPING.md, Layout: run/ may include `text/`, but tools/layers.txt "
                   "has no row of it"}},
        GuideCase{"AFolderLess",
                  guideWith("| `text/` | text | nothing |\n| `tools/` | tools | any |\n"),
                  {"docs/DEVELOPING.md, Layout: no row of web/core/, which tools/layers.txt:1 "
                   "gives one"}},
        GuideCase{"AnotherLayer",
                  guideWith("| `web/core/` | the core | `text/`, `stream/` |\n"
                            "| `text/` | text | nothing |\n| `tools/` | tools | `text/` |\n"),
                  {"docs/DEVELOPING.md, Layout: web/core/ may include stream/, text/, but "
                   "tools/layers.txt:1 says text/",
                   "docs/DEVELOPING.md, Layout: tools/ may include text/, but tools/layers.txt:3 "
                   "says any"}},
        GuideCase{"NoIncludesOfALayer",
                  guideWith("| `web/core/` | the core | `text/` |\n| `text/` | text | |\n"
                            "| `tools/` | tools | any |\n"),
                  {"docs/DEVELOPING.md, Layout: text/ has no includes, as a folder without "
                   "sources, but tools/layers.txt:2 gives it a row: nothing of the program"}},
        GuideCase{"ARowOfNoFolder",
                  guideWith(kAgreeing + "| app | x | `text/` |\n"),
                  {"docs/DEVELOPING.md, Layout: a row not of one `folder/`, what it holds and "
                   "what it includes: | app | x | `text/` |"}},
        GuideCase{"NoTable",
                  "# Developing\n\n## Layout\n\n| `text/` | text | nothing |\n",
                  {"docs/DEVELOPING.md: no Layout table of the folders (| folder | what | "
                   "includes |) under ## Layout"}},
        GuideCase{"TheTableElsewhere",
                  "## Layout\n\nnone\n\n## Other\n\n| folder | what | includes |\n|---|---|---|\n" +
                      kAgreeing,
                  {"docs/DEVELOPING.md: no Layout table of the folders (| folder | what | "
                   "includes |) under ## Layout"}}),
    ByName());

struct IgnoreCase : NamedRow {
    const char* folder; // of the .gitignore
    // The whole text of a .gitignore, which may hold several lines; their order matters, since a
    // later one can take back an earlier.
    const char* patterns;
    // Relative to the root of the tree, not to the folder above: node_modules/ read in web/test
    // ignores web/test/node_modules but not web/node_modules.
    const char* path;
    // Told by the case because nothing is created on disk. A pattern ending in a slash matches
    // folders only, so build/ leaves a file named build alone.
    bool isFolder;
    bool ignored;
};

class Ignore : public ::testing::TestWithParam<IgnoreCase> {};

TEST_P(Ignore, IsGitsReading) {
    const IgnoreCase& c = GetParam();
    GitIgnore ignore;
    // Patterns have to be added before the question is asked, and a new GitIgnore for each case
    // keeps those of other cases out.
    ignore.add(c.folder, c.patterns);
    EXPECT_EQ(ignore.ignores(c.path, c.isFolder), c.ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Ignore,
    ::testing::Values(
        IgnoreCase{"AnchoredFolder", "", "/build/\n", "build", true, true},
        IgnoreCase{"AnchoredFolderDeeper", "", "/build/\n", "web/build", true, false},
        IgnoreCase{"FolderPatternOnAFile", "", "build/\n", "build", false, false},
        IgnoreCase{"NameAtAnyDepth", "", "node_modules/\n", "web/test/node_modules", true, true},
        IgnoreCase{"Star", "", "/build-*/\n", "build-web", true, true},
        IgnoreCase{"StarNotAcrossFolders", "", "/build-*\n", "build-web/x", false, false},
        IgnoreCase{"StarOfANameAtAnyDepth", "", "*.swp\n", "tools/.x.cpp.swp", false, true},
        IgnoreCase{"SlashInsideAnchors", "", "fuzz/corpus-run/\n", "fuzz/corpus-run", true, true},
        IgnoreCase{"SlashInsideAnchorsAtItsFolder", "", "corpus/run\n", "fuzz/corpus/run", false,
                   false},
        IgnoreCase{"OfAFolderBelow", "web/test", "node_modules/\n", "web/test/node_modules", true,
                   true},
        IgnoreCase{"OfAFolderBelowNotBeside", "web/test", "node_modules/\n", "web/node_modules",
                   true, false},
        IgnoreCase{"AnchoredInAFolderBelow", "web", "/gen\n", "web/gen", true, true},
        IgnoreCase{"TakenBack", "", "*.h\n!keep.h\n", "text/keep.h", false, false},
        IgnoreCase{"TakenBackThenAgain", "", "*.h\n!keep.h\nkeep.h\n", "text/keep.h", false, true},
        IgnoreCase{"Question", "", "?.cpp\n", "a/b.cpp", false, true},
        IgnoreCase{"Class", "", "[ab].cpp\n", "a/b.cpp", false, true},
        IgnoreCase{"ClassOfARange", "", "x[0-9].h\n", "x7.h", false, true},
        IgnoreCase{"ClassNegated", "", "x[!0-9].h\n", "x7.h", false, false},
        IgnoreCase{"LeadingStars", "", "**/gen/\n", "a/b/gen", true, true},
        IgnoreCase{"LeadingStarsAtTheRoot", "", "**/gen/\n", "gen", true, true},
        IgnoreCase{"StarsBetween", "", "a/**/b\n", "a/x/y/b", false, true},
        IgnoreCase{"StarsBetweenNone", "", "a/**/b\n", "a/b", false, true},
        IgnoreCase{"TrailingStars", "", "gen/**\n", "gen/x/y.cpp", false, true},
        IgnoreCase{"TrailingStarsNotTheFolder", "", "gen/**\n", "gen", true, false},
        IgnoreCase{"CommentsAndBlanks", "", "# build/\n\n   \n", "build", true, false},
        IgnoreCase{"TrailingBlanksAndCrlf", "", "build/  \r\n", "build", true, true}),
    ByName());

} // namespace
