// Git's ignore patterns (see git_ignore.h).
#include "tools/git_ignore.h"

#include <optional>
#include <sstream>

namespace missionfix::layers {

namespace {

// Where a class "[...]" that starts the pattern ends (the index of its `]`), if it does.
std::optional<std::size_t> classEnd(std::string_view pattern) {
    // The search starts past the bracket, any negation and a leading `]`, so "[]a]" ends at index
    // 3. Without a closing bracket there is no class, and matchesFrom takes the `[` literally.
    std::size_t at = 1;
    if (at < pattern.size() && (pattern[at] == '!' || pattern[at] == '^')) {
        ++at;
    }
    if (at < pattern.size() && pattern[at] == ']') {
        ++at; // a `]` first is one of the class
    }
    const std::size_t end = pattern.find(']', at);
    return end == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(end);
}

// Whether a character is one of a class's, given without its brackets: "a-z_", "!0-9".
bool inClass(std::string_view members, char c) {
    const bool negated = !members.empty() && (members[0] == '!' || members[0] == '^');
    if (negated) {
        members.remove_prefix(1);
    }
    bool found = false;
    for (std::size_t i = 0; i < members.size(); ++i) {
        // A hyphen makes a range only with a member on both sides; first or last, as in "a-", it
        // stands for itself.
        if (i + 2 < members.size() && members[i + 1] == '-') {
            found = found || (members[i] <= c && c <= members[i + 2]);
            i += 2;
        } else {
            found = found || members[i] == c;
        }
    }
    // The slash is refused after the negation is applied, so that "[!a]" cannot match across
    // folders either.
    return found != negated && c != '/';
}

// The pattern against the path from where both have come to: `/**/` and `/**` span folders, a
// `*` or `?` never a slash.
bool matchesFrom(std::string_view pattern, std::string_view path) {
    // The whole path must be used up: a pattern that matches only its beginning fails.
    if (pattern.empty()) {
        return path.empty();
    }
    if (pattern == "/**") { // everything inside
        return path.size() > 1 && path[0] == '/';
    }
    if (pattern.starts_with("/**/")) { // no folder or any folders between
        return !path.empty() && path[0] == '/' && globMatches(pattern.substr(1), path.substr(1));
    }
    switch (pattern[0]) {
    case '*':
        for (std::size_t at = 0; at <= path.size(); ++at) {
            if (matchesFrom(pattern.substr(1), path.substr(at))) {
                return true;
            }
            if (at < path.size() && path[at] == '/') {
                break;
            }
        }
        return false;
    case '?':
        return !path.empty() && path[0] != '/' && matchesFrom(pattern.substr(1), path.substr(1));
    case '[':
        if (const std::optional<std::size_t> end = classEnd(pattern)) {
            return !path.empty() && inClass(pattern.substr(1, *end - 1), path[0]) &&
                   matchesFrom(pattern.substr(*end + 1), path.substr(1));
        }
        // An unclosed `[` leaves the switch and is compared as an ordinary character, as is a
        // backslash that ends the pattern.
        break;
    case '\\':
        if (pattern.size() > 1) {
            return !path.empty() && path[0] == pattern[1] &&
                   matchesFrom(pattern.substr(2), path.substr(1));
        }
        break;
    default:
        break;
    }
    return !path.empty() && path[0] == pattern[0] && matchesFrom(pattern.substr(1), path.substr(1));
}

} // namespace

bool globMatches(std::string_view pattern, std::string_view path) {
    if (!pattern.starts_with("**/")) {
        return matchesFrom(pattern, path);
    }
    for (std::size_t at = 0; at <= path.size(); ++at) { // in no folder or in any
        if ((at == 0 || path[at - 1] == '/') && matchesFrom(pattern.substr(3), path.substr(at))) {
            return true;
        }
    }
    return false;
}

void GitIgnore::add(const std::string& folder, std::string_view patterns) {
    std::istringstream in{std::string(patterns)};
    std::string line;
    // Adding to the same folder again appends, so the later patterns prevail.
    std::vector<Pattern>& into = patterns_[folder];
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Runs after the carriage return is gone, which would otherwise hide trailing spaces. A
        // space after a backslash stays, and matchesFrom reads the pair as a plain space.
        while (!line.empty() && line.back() == ' ' && !line.ends_with("\\ ")) {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        Pattern pattern;
        // The order of these steps matters: "!/build/" loses its `!`, then its trailing slash, is
        // found anchored by the slash that remains, and ends as "build". Testing for the anchor
        // before removing the trailing slash would tie "build/" to its folder too.
        pattern.negated = line[0] == '!';
        if (pattern.negated) {
            line.erase(0, 1);
        }
        pattern.foldersOnly = line.size() > 1 && line.back() == '/';
        if (pattern.foldersOnly) {
            line.pop_back();
        }
        pattern.anchored = line.find('/') != std::string::npos;
        if (line.starts_with("/")) {
            line.erase(0, 1);
        }
        pattern.glob = line;
        into.push_back(pattern);
    }
}

bool GitIgnore::ignores(const std::string& path, bool isFolder) const {
    // Without a slash `rfind` gives npos, and adding 1 wraps to 0, so the name is the whole path.
    const std::string name = path.substr(path.rfind('/') + 1);
    bool ignored = false;
    // The map's order puts a folder before those inside it, as a prefix sorts first. Each match
    // overwrites `ignored`, so returning at the first one would break the precedence.
    for (const auto& [folder, patterns] : patterns_) {
        // The added slash keeps the patterns of "web" from applying to "website/a".
        if (!folder.empty() && !path.starts_with(folder + "/")) {
            continue;
        }
        const std::string below = folder.empty() ? path : path.substr(folder.size() + 1);
        for (const Pattern& pattern : patterns) {
            if (pattern.foldersOnly && !isFolder) {
                continue;
            }
            if (globMatches(pattern.glob, pattern.anchored ? below : name)) {
                ignored = !pattern.negated;
            }
        }
    }
    return ignored;
}

} // namespace missionfix::layers
