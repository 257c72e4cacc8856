// The paths of a source tree that git ignores, as its .gitignore files say: what the layer
// check leaves out of the tree, as git leaves it out of a commit.
//
// The patterns are git's: a line each, `#` a comment, `!` taking a path back, a trailing `/`
// for folders alone, a slash at the start or inside tying the pattern to its file's folder (else
// it matches a name at any depth below it), `*`, `?`, `[...]` and `**`. A file's patterns hold
// below its folder, a deeper file's over a shallower one's, the last that matches deciding.
// What git also reads beyond the tree (.git/info/exclude, core.excludesFile) is not read.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace missionfix::layers {

// Whether a pattern of git's matches a path: `*` and `?` within a name, `**/`, `/**/` and `/**`
// across folders.
bool globMatches(std::string_view pattern, std::string_view path);

class GitIgnore {
  public:
    // The patterns of a .gitignore file, of the folder given relative to the tree's root ("" for
    // the root itself, "web/test" for a folder below).
    void add(const std::string& folder, std::string_view patterns);

    // Whether git ignores the path (relative to the root, with slashes), a folder or a file, its
    // folders not ignored themselves.
    bool ignores(const std::string& path, bool isFolder) const;

  private:
    struct Pattern {
        std::string glob; // without its `!`, its trailing `/` and a leading `/`
        bool negated = false;
        bool foldersOnly = false;
        bool anchored = false; // matched against the path below its folder, else against the name
    };
    std::map<std::string, std::vector<Pattern>> patterns_; // by folder: shallower ones first
};

} // namespace missionfix::layers
