// The layers of the program's folders, as docs/DEVELOPING.md states them in its "Layout"
// table, and a check of every #include of the tree against them: a folder includes its own
// headers and those of the folders its row names, and nothing else of the program.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace missionfix::layers {

// What a folder may include: the folders named, or anything ("any" in the table).
struct Rule {
    bool anything = false;
    std::set<std::string> folders; // "text", "stream", ...
    std::string said;              // the table's own words, for the message
};

using Rules = std::map<std::string, Rule>; // by folder, "app", "mission", ...

// The rules of the "Layout" table of a guide written as docs/DEVELOPING.md is; nothing when
// the guide has no such table.
std::optional<Rules> readRules(const std::string& guide);

// An include that breaks its folder's rule.
struct Violation {
    std::string file; // relative to the root: "text/utf.h"
    int line;
    std::string included; // "mission/chunk.h"
    std::string message;  // "text/utf.h:3: includes "mission/chunk.h", but text/ may include ..."
};

// Every include of the program's own headers in the folders of the rules, under root.
std::vector<Violation> checkTree(const std::filesystem::path& root, const Rules& rules);

} // namespace missionfix::layers
