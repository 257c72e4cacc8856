// The layer check (see layer_check.h).
#include "tools/layer_check.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace missionfix::layers {

namespace {

constexpr std::string_view kLayoutHeading = "## Layout";

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The cells of a table row: "| a | b | c |" gives a, b and c.
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    // Dropping the leading bar keeps an empty cell from coming first; the closing bar ends the
    // last cell without adding another. The row must not be empty, which holds for readRules, as
    // it passes only rows starting with a bar.
    std::stringstream in(row.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) {
        cells.push_back(trimmed(cell));
    }
    return cells;
}

// The folders a cell names in backticks: "`stream/`, `text/`" gives stream and text.
std::set<std::string> foldersNamedIn(const std::string& cell) {
    // Only one path part with its slash right before the closing backtick matches: stream/ in
    // backticks counts, while stream or a/b/ does not.
    static const std::regex folder("`([A-Za-z0-9_.-]+)/`");
    std::set<std::string> folders;
    for (std::sregex_iterator it(cell.begin(), cell.end(), folder), end; it != end; ++it) {
        folders.insert((*it)[1]);
    }
    return folders;
}

Rule ruleOf(const std::string& cell) {
    Rule rule;
    rule.said = cell;
    // The whole trimmed cell must be this word; other text without folder names leaves the set
    // empty, which allows only the folder's own headers.
    rule.anything = cell == "any";
    rule.folders = foldersNamedIn(cell);
    return rule;
}

bool isSource(const std::filesystem::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".h" || extension == ".cpp" || extension == ".hpp" || extension == ".cc";
}

// The first folder of an included path: "mission" of "mission/chunk.h".
std::optional<std::string> folderOf(const std::string& included) {
    const auto slash = included.find('/');
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    return included.substr(0, slash);
}

// An include names a header in quotes or in angle brackets; both find the program's headers,
// whose folders are on every layer's include path. In angle brackets only the program's own
// folders count: <sys/stat.h> is the system's.
std::optional<std::string> includedLayer(const std::string& line, const Rules& rules) {
    static const std::regex include(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    std::smatch match;
    if (!std::regex_search(line, match, include)) {
        return std::nullopt;
    }
    const std::string included = match[2];
    const std::optional<std::string> target = folderOf(included);
    // A path without a slash names no folder and passes. A quoted path goes on even when its
    // folder has no row, so checkFile reports it unless the rule names that folder.
    if (!target || (match[1] == "<" && !rules.contains(*target))) {
        return std::nullopt;
    }
    return included;
}

void checkFile(const std::filesystem::path& root, const std::filesystem::path& file,
               const std::string& folder, const Rules& rules, std::vector<Violation>& found) {
    // checkTree takes the folder from the keys of this same map; at() would throw for one without
    // a row.
    const Rule& rule = rules.at(folder);
    std::ifstream in(file);
    const std::string shown = std::filesystem::relative(file, root).generic_string();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::optional<std::string> includedPath = includedLayer(line, rules);
        if (!includedPath) {
            continue;
        }
        const std::string& included = *includedPath;
        // includedLayer returns only paths that contain a slash, so folderOf has a value here.
        const std::string target = *folderOf(included);
        if (target == folder || rule.folders.contains(target)) {
            continue;
        }
        const std::string allowed = rule.folders.empty() ? "nothing of the program" : rule.said;
        found.push_back({shown, number, included,
                         shown + ":" + std::to_string(number) + ": includes \"" + included +
                             "\", but " + folder + "/ may include only " + allowed +
                             " (docs/DEVELOPING.md, Layout)"});
    }
}

} // namespace

std::optional<Rules> readRules(const std::string& guide) {
    std::istringstream in(guide);
    std::string line;
    bool inLayout = false;
    Rules rules;
    while (std::getline(in, line)) {
        // Any other second-level heading ends the section, while a third-level one does not match
        // and leaves it open.
        if (line.starts_with("## ")) {
            inLayout = line == kLayoutHeading;
            continue;
        }
        // The dashes under the column titles, and any row whose first cell opens without a
        // backtick, are passed over.
        if (!inLayout || !line.starts_with("| `")) {
            continue;
        }
        const std::vector<std::string> cells = cellsOf(line);
        const std::set<std::string> named = foldersNamedIn(cells.front());
        if (cells.size() < 3 || named.size() != 1) {
            continue;
        }
        // The third column holds the rule; the second is not read. A folder with two rows keeps
        // the later one.
        rules[*named.begin()] = ruleOf(cells[2]);
    }
    if (rules.empty()) {
        return std::nullopt;
    }
    return rules;
}

std::vector<Violation> checkTree(const std::filesystem::path& root, const Rules& rules) {
    std::vector<Violation> found;
    for (const auto& [folder, rule] : rules) {
        const std::filesystem::path top = root / folder;
        // An absent folder is skipped because the directory iterator would throw on it.
        if (rule.anything || !std::filesystem::is_directory(top)) {
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
            if (entry.is_regular_file() && isSource(entry.path())) {
                files.push_back(entry.path());
            }
        }
        // Directory iteration has no set order; sorting makes the report the same on every run: by
        // folder from the map, then path, then line number.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            checkFile(root, file, folder, rules, found);
        }
    }
    return found;
}

} // namespace missionfix::layers
