// The layers of the program's folders, as tools/layers.txt states them, and the check of the
// tree against them: every source folder has its row and every row its folder; a file includes
// its own layer's headers and those of the layers its row names, and nothing else of the
// program; and the Layout table of docs/DEVELOPING.md says what the rows say.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace missionfix::layers {

// Where the rules and the guide that restates them lie in the tree.
inline constexpr std::string_view kRulesFile = "tools/layers.txt";
inline constexpr std::string_view kGuideFile = "docs/DEVELOPING.md";

// What a layer may include besides its own headers: the layers named, or anything ("any").
struct Rule {
    bool anything = false;
    std::set<std::string> folders; // "text", "web/core", ...
    int line = 0;                  // of the rules file
};

using Rules = std::map<std::string, Rule>; // by folder, "app", "web/core", ...

// The rules as read, and a fault for each line that is not a row or that names a folder twice or
// one without a row of its own.
struct ReadRules {
    Rules rules;
    std::vector<std::string> faults;
};

// The rules of a text written as tools/layers.txt is.
ReadRules readRules(std::string_view text);

// The layer of a path of the tree ("web/core/page_streams.h"): the longest row it lies in.
std::optional<std::string> layerOf(std::string_view path, const Rules& rules);

// The source files of the tree (.h, .cpp, .hpp, .cc), relative to its root with slashes, in
// order: without what git ignores (git_ignore.h), the build folders (any folder holding a
// CMakeCache.txt) and .git.
std::vector<std::string> sourceFiles(const std::filesystem::path& root);

// Every source folder without a row (one fault a top-level folder), every row whose folder is
// missing or holds no source of its own.
std::vector<std::string> checkFolders(const std::filesystem::path& root,
                                      const std::vector<std::string>& sources, const Rules& rules);

// Every include of the program's own headers, in quotes or in angle brackets, that breaks the
// rule of its file's layer: "text/utf.h:3: includes ...".
std::vector<std::string> checkIncludes(const std::filesystem::path& root,
                                       const std::vector<std::string>& sources, const Rules& rules);

// The Layout table of a guide written as docs/DEVELOPING.md is ("| folder | what | includes |")
// against the rules: a row each with the same folders, "any" where the rule is any; a row with
// no includes is a folder without sources, which has no rule.
std::vector<std::string> checkGuide(std::string_view guide, const Rules& rules);

// What the check finds in the tree under root, with its rules and guide.
struct TreeCheck {
    std::size_t layers = 0;
    std::size_t sources = 0;
    std::vector<std::string> faults;
};
// Nothing when the rules or the guide cannot be read.
std::optional<TreeCheck> checkTree(const std::filesystem::path& root);

} // namespace missionfix::layers
