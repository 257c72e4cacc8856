// The layer check (see layer_check.h).
#include "tools/layer_check.h"

#include "tools/git_ignore.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace missionfix::layers {

namespace {

// Checks a source tree against a text of rules saying which folders may include which, and gathers
// each breach as a sentence in a list of faults. checkTree drives it: readRules parses the rows,
// sourceFiles walks the tree, then checkFolders, checkIncludes and checkGuide each compare the
// rules with one thing: the folders, the include lines and the guide's table. layerOf links them,
// turning a path into the row that governs it. The rules must be read first, since the later
// checks take them as given and point to their line numbers.
const std::string kRules(kRulesFile);
// Held as std::string, like kRules, because the messages are joined with +, which a string_view
// does not offer alongside strings.
const std::string kGuide(kGuideFile);

std::optional<std::string> readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The test is on the input stream: copying an empty file sets the fail bit of `text`, not of
    // `in`, so an empty file gives an empty string and one that cannot be opened gives nothing.
    if (!in) {
        return std::nullopt;
    }
    return text.str();
}

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    std::string line;
    while (std::getline(in, line)) {
        // The files are read as binary, so a line ending in CR LF still carries its CR here. Left
        // on, it would defeat the comparisons of whole lines, such as the one with "## Layout".
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// A folder as the rules and the guide write it, "web/core/", without its slash.
std::optional<std::string> folderWritten(const std::string& word) {
    static const std::regex folder("([A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*)/");
    std::smatch match;
    // The whole word must match: "web/core/" gives "web/core", while "text", "/" and "a//b/" give
    // nothing.
    if (!std::regex_match(word, match, folder)) {
        return std::nullopt;
    }
    return match[1];
}

std::string atLine(int line) {
    return kRules + ":" + std::to_string(line);
}

// What a rule lets its layer include, as the messages say it.
std::string said(const Rule& rule) {
    if (rule.anything) {
        return "any";
    }
    // An empty set is the rule "nothing", so it needs words of its own in a message.
    if (rule.folders.empty()) {
        return "nothing of the program";
    }
    std::string text;
    for (const std::string& folder : rule.folders) {
        text += (text.empty() ? "" : ", ") + folder + "/";
    }
    return text;
}

bool sameRule(const Rule& a, const Rule& b) {
    // Under "any" the folders carry no meaning, so they are compared only when both rules are
    // limited ones.
    return a.anything == b.anything && (a.anything || a.folders == b.folders);
}

// A row's includes, "run/ text/", "nothing" or "any"; a fault's words when they are none of those.
std::optional<std::string> readIncludes(const std::vector<std::string>& words, Rule& rule) {
    // The first word is the row's own folder, so `words` must not be empty; readRules passes over
    // blank lines before it calls this.
    const std::vector<std::string> includes(words.begin() + 1, words.end());
    if (includes.empty()) {
        return "says nothing of what it may include: name the folders, or nothing, or any";
    }
    if (includes.size() == 1 && (includes[0] == "any" || includes[0] == "nothing")) {
        rule.anything = includes[0] == "any";
        return std::nullopt;
    }
    for (const std::string& word : includes) {
        const std::optional<std::string> folder = folderWritten(word);
        if (!folder) {
            // "any" or "nothing" beside other words ends up here too, since neither has a slash.
            // `rule` may already hold the folders before the bad word, so the caller must drop it
            // on a fault.
            return "may include '" + word +
                   "', which is no folder with its slash, as text/ (nothing and any stand alone)";
        }
        rule.folders.insert(*folder);
    }
    return std::nullopt;
}

bool isSource(const std::filesystem::path& file) {
    // The comparison is exact, so an extension in capitals is not counted as a source.
    const std::string extension = file.extension().string();
    return extension == ".h" || extension == ".cpp" || extension == ".hpp" || extension == ".cc";
}

// The first folder of a path: "mission" of "mission/chunk.h"; nothing for a name alone.
std::optional<std::string> topFolderOf(std::string_view path) {
    const auto slash = path.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(path.substr(0, slash));
}

// The layer of what an include names: the row it lies in; else, in quotes, its first folder,
// which names a folder of the program that has no row. In angle brackets only the program's own
// folders count: <sys/stat.h> is the system's.
std::optional<std::string> includedLayer(const std::string& line, const Rules& rules,
                                         std::string& included) {
    static const std::regex include(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    std::smatch match;
    if (!std::regex_search(line, match, include)) {
        return std::nullopt;
    }
    // Set for every include line, even when no layer is returned; checkFile quotes it in its
    // message.
    included = match[2];
    if (std::optional<std::string> layer = layerOf(included, rules)) {
        return layer;
    }
    // With no row for sys, "sys/x.h" in quotes gives "sys", which then counts as a layer, while
    // <sys/x.h> gives nothing. A quoted name without a slash gives nothing either.
    return match[1] == "<" ? std::nullopt : topFolderOf(included);
}

void checkFile(const std::filesystem::path& root, const std::string& file, const std::string& layer,
               const Rules& rules, std::vector<std::string>& faults) {
    // `layer` must be a key of `rules`, or at() throws; checkIncludes gets it from layerOf, which
    // returns only keys.
    const Rule& rule = rules.at(layer);
    if (rule.anything) {
        return;
    }
    std::ifstream in(root / file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string included;
        const std::optional<std::string> target = includedLayer(line, rules, included);
        // Layers are compared by their exact names: where both web and web/core have rows, a rule
        // that names web/ does not open web/core/, and a file of web/core/ needs web/ named to
        // include from it.
        if (!target || *target == layer || rule.folders.contains(*target)) {
            continue;
        }
        faults.push_back(file + ":" + std::to_string(number) + ": includes \"" + included +
                         "\", but " + layer + "/ may include only " + said(rule) + " (" +
                         atLine(rule.line) + ")");
    }
}

// A sentence's end for a folder without a row: the files it holds.
std::string holding(const std::vector<std::string>& files) {
    // `files` must not be empty. Three files give the first one's path "and 2 more".
    std::string text = files.front();
    if (files.size() > 1) {
        text += " and " + std::to_string(files.size() - 1) + " more";
    }
    return text;
}

// The cells of a table row: "| a | b | c |" gives a, b and c.
std::vector<std::string> cellsOf(const std::string& row) {
    std::vector<std::string> cells;
    // Dropping the leading bar avoids an empty first cell; the row must therefore not be empty,
    // and the callers pass only lines that start with a bar. The closing bar merely ends the last
    // cell, so "| a | b | |" gives a, b and an empty third cell, which guideRowFault reads as a
    // folder without sources.
    std::stringstream in(row.substr(1));
    for (std::string cell; std::getline(in, cell, '|');) {
        const auto first = cell.find_first_not_of(" \t");
        cells.push_back(first == std::string::npos
                            ? std::string()
                            : cell.substr(first, cell.find_last_not_of(" \t") - first + 1));
    }
    return cells;
}

// The folders a cell names in backticks: "`stream/`, `web/core/`" gives stream and web/core.
std::set<std::string> foldersNamedIn(const std::string& cell) {
    static const std::regex folder("`([A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*)/`");
    std::set<std::string> folders;
    // Only names in backticks with a closing slash count, so the commas and words between them are
    // passed over.
    for (std::sregex_iterator it(cell.begin(), cell.end(), folder), end; it != end; ++it) {
        folders.insert((*it)[1]);
    }
    return folders;
}

bool isLayoutHead(const std::string& line) {
    return line.starts_with("|") &&
           cellsOf(line) == std::vector<std::string>{"folder", "what", "includes"};
}

// The rows of the guide's Layout table, the one headed "| folder | what | includes |" in the
// section "## Layout"; nothing when there is none.
std::optional<std::vector<std::string>> layoutRows(std::string_view guide) {
    const std::vector<std::string> lines = linesOf(guide);
    std::size_t at = std::find(lines.begin(), lines.end(), "## Layout") - lines.begin();
    while (at < lines.size() && !isLayoutHead(lines[at])) {
        // The search stops at the next heading of the same level, so a table in a later section is
        // not taken for this one. A "### " heading does not stop it, as its third character is not
        // a blank.
        if (++at < lines.size() && lines[at].starts_with("## ")) {
            return std::nullopt;
        }
    }
    if (at == lines.size()) {
        return std::nullopt;
    }
    std::vector<std::string> rows;
    // Steps over the head and the line of dashes beneath it. The table ends at the first line that
    // does not start with a bar.
    for (at += 2; at < lines.size() && lines[at].starts_with("|"); ++at) {
        rows.push_back(lines[at]);
    }
    return rows;
}

// A row of the guide's table against the rules: nothing when they agree.
std::optional<std::string> guideRowFault(const std::string& row, const Rules& rules,
                                         std::set<std::string>& seen) {
    const std::string where = kGuide + ", Layout: ";
    const std::vector<std::string> cells = cellsOf(row);
    const std::set<std::string> named =
        cells.empty() ? std::set<std::string>{} : foldersNamedIn(cells.front());
    // Tested before `named` and `cells` are used below, which rely on there being one folder and a
    // last cell.
    if (cells.size() != 3 || named.size() != 1) {
        return where + "a row not of one `folder/`, what it holds and what it includes: " + row;
    }
    const std::string& folder = *named.begin();
    // Recorded before the includes are compared, so that a row whose includes disagree is reported
    // once and checkGuide does not also call its folder missing.
    seen.insert(folder);
    const std::string& includes = cells.back();
    const auto found = rules.find(folder);
    if (found == rules.end()) {
        if (includes.empty()) {
            return std::nullopt; // a folder without sources
        }
        return where + folder + "/ may include " + includes + ", but " + kRules +
               " has no row of it";
    }
    const Rule& rule = found->second;
    if (includes.empty()) {
        return where + folder + "/ has no includes, as a folder without sources, but " +
               atLine(rule.line) + " gives it a row: " + said(rule);
    }
    Rule stated;
    stated.anything = includes == "any";
    // "nothing" needs no case of its own: it names no folder in backticks, so the set stays empty,
    // as it does for the rule "nothing".
    stated.folders = foldersNamedIn(includes);
    if (!sameRule(stated, rule)) {
        return where + folder + "/ may include " + said(stated) + ", but " + atLine(rule.line) +
               " says " + said(rule);
    }
    return std::nullopt;
}

} // namespace

ReadRules readRules(std::string_view text) {
    ReadRules read;
    const std::vector<std::string> lines = linesOf(text);
    // Counted from 1, because the number is stored in the rule and shown in messages as the line
    // of the file.
    for (int number = 1; number <= static_cast<int>(lines.size()); ++number) {
        const std::vector<std::string> words = wordsOf(lines[number - 1]);
        if (words.empty() || words.front().starts_with("#")) {
            continue;
        }
        const std::optional<std::string> folder = folderWritten(words.front());
        if (!folder) {
            read.faults.push_back(atLine(number) + ": '" + words.front() +
                                  "' is no folder with its slash, as text/, which a row begins "
                                  "with");
            continue;
        }
        Rule rule;
        rule.line = number;
        if (const std::optional<std::string> fault = readIncludes(words, rule)) {
            read.faults.push_back(atLine(number) + ": " + *folder + "/ " + *fault);
            continue;
        }
        const auto [at, added] = read.rules.emplace(*folder, rule);
        // emplace leaves the first row in place when a folder comes twice; `at` then points to
        // that row, whose line the message gives.
        if (!added) {
            read.faults.push_back(atLine(number) + ": " + *folder +
                                  "/ has a row already, at line " +
                                  std::to_string(at->second.line));
        }
    }
    // Checked only after all rows are in, since a row may name a folder whose own row comes
    // further down. The map of rules runs by folder name, so the faults are sorted again by line;
    // a multimap, because one row can name several folders without a row.
    std::multimap<int, std::string> withoutRow; // by line
    for (const auto& [folder, rule] : read.rules) {
        for (const std::string& included : rule.folders) {
            if (!read.rules.contains(included)) {
                withoutRow.emplace(rule.line, atLine(rule.line) + ": " + folder + "/ may include " +
                                                  included + "/, which has no row");
            }
        }
    }
    for (const auto& [line, fault] : withoutRow) {
        read.faults.push_back(fault);
    }
    return read;
}

std::optional<std::string> layerOf(std::string_view path, const Rules& rules) {
    // Tries the longest folder first: "web/core/page_streams.h" is looked up as web/core, then as
    // web, so a nested row wins over its parent's. The test for slash > 0 ends the search at a
    // leading slash, where slash - 1 would wrap round to the largest position and start it again.
    for (auto slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        const std::string folder(path.substr(0, slash));
        if (rules.contains(folder)) {
            return folder;
        }
    }
    return std::nullopt;
}

std::vector<std::string> sourceFiles(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    GitIgnore ignored;
    // The walk yields only what lies under the root, not the root itself, so its patterns are
    // added here, before the first entry is tested.
    if (const std::optional<std::string> patterns = readText(root / ".gitignore")) {
        ignored.add("", *patterns);
    }
    std::vector<std::string> sources;
    std::error_code error;
    for (fs::recursive_directory_iterator
             it(root, fs::directory_options::skip_permission_denied, error),
         end;
         it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const std::string shown = fs::relative(path, root).generic_string();
        if (it->is_directory()) {
            if (path.filename() == ".git" || ignored.ignores(shown, true) ||
                fs::exists(path / "CMakeCache.txt")) {
                // Keeps the walk out of the folder altogether, so neither its files nor a
                // .gitignore inside it are read.
                it.disable_recursion_pending();
            } else if (const std::optional<std::string> patterns = readText(path / ".gitignore")) {
                // A folder is visited before what it holds, so its patterns are in place by the
                // time its own entries are tested.
                ignored.add(shown, *patterns);
            }
        } else if (it->is_regular_file() && isSource(path) && !ignored.ignores(shown, false)) {
            sources.push_back(shown);
        }
    }
    // The order of a directory walk is unspecified; sorting gives the faults the same order on
    // each run over the same tree.
    std::sort(sources.begin(), sources.end());
    return sources;
}

std::vector<std::string> checkFolders(const std::filesystem::path& root,
                                      const std::vector<std::string>& sources, const Rules& rules) {
    std::map<std::string, std::vector<std::string>> withoutRow; // by top-level folder
    std::map<std::string, std::size_t> held;                    // sources by layer
    for (const std::string& source : sources) {
        if (const std::optional<std::string> layer = layerOf(source, rules)) {
            ++held[*layer];
        } else {
            // A file directly in the root has no top folder and goes under the empty name, which
            // gets its own message below.
            withoutRow[topFolderOf(source).value_or("")].push_back(source);
        }
    }
    std::vector<std::string> faults;
    for (const auto& [folder, files] : withoutRow) {
        faults.push_back(folder.empty()
                             ? kRules + ": the root holds " + holding(files) +
                                   ", in no folder: move it into its layer's"
                             : kRules + ": no row of " + folder + "/, which holds " +
                                   holding(files) + ": give it one, with what it may include");
    }
    // One entry a line is enough: readRules gives each row a line of its own, and the branches
    // below add at most one fault for a row.
    std::map<int, std::string> rowFaults; // by line
    for (const auto& [folder, rule] : rules) {
        if (!std::filesystem::is_directory(root / folder)) {
            rowFaults[rule.line] = atLine(rule.line) + ": " + folder + "/ is no folder of the tree";
        } else if (!held.contains(folder)) {
            rowFaults[rule.line] = atLine(rule.line) + ": " + folder +
                                   "/ holds no source of its own (beside what git ignores and "
                                   "folders of rows of their own)";
        }
    }
    for (const auto& [line, fault] : rowFaults) {
        faults.push_back(fault);
    }
    return faults;
}

std::vector<std::string> checkIncludes(const std::filesystem::path& root,
                                       const std::vector<std::string>& sources,
                                       const Rules& rules) {
    std::vector<std::string> faults;
    for (const std::string& source : sources) {
        // A source without a layer has no rule to be held to; checkFolders reports it instead.
        if (const std::optional<std::string> layer = layerOf(source, rules)) {
            checkFile(root, source, *layer, rules, faults);
        }
    }
    return faults;
}

std::vector<std::string> checkGuide(std::string_view guide, const Rules& rules) {
    const std::optional<std::vector<std::string>> rows = layoutRows(guide);
    if (!rows) {
        return {kGuide + ": no Layout table of the folders (| folder | what | includes |) under "
                         "## Layout"};
    }
    std::vector<std::string> faults;
    std::set<std::string> seen;
    for (const std::string& row : *rows) {
        if (const std::optional<std::string> fault = guideRowFault(row, rules, seen)) {
            faults.push_back(*fault);
        }
    }
    // The other direction: the rows above were held against the rules, and now each rule must have
    // been met in some row. A row too malformed to give its folder does not count, so that folder
    // is named here as well.
    for (const auto& [folder, rule] : rules) {
        if (!seen.contains(folder)) {
            faults.push_back(kGuide + ", Layout: no row of " + folder + "/, which " +
                             atLine(rule.line) + " gives one");
        }
    }
    return faults;
}

std::optional<TreeCheck> checkTree(const std::filesystem::path& root) {
    const std::optional<std::string> rulesText = readText(root / kRulesFile);
    const std::optional<std::string> guide = readText(root / kGuideFile);
    if (!rulesText || !guide) {
        return std::nullopt;
    }
    ReadRules read = readRules(*rulesText);
    const std::vector<std::string> sources = sourceFiles(root);
    // Only the faults are moved out; read.rules stays whole for the checks below. Its size counts
    // the rows that were accepted, not those refused with a fault.
    TreeCheck check{read.rules.size(), sources.size(), std::move(read.faults)};
    // The lists are joined in this order, after the faults of the rules themselves: folders,
    // includes, guide.
    for (const auto& found :
         {checkFolders(root, sources, read.rules), checkIncludes(root, sources, read.rules),
          checkGuide(*guide, read.rules)}) {
        check.faults.insert(check.faults.end(), found.begin(), found.end());
    }
    return check;
}

} // namespace missionfix::layers
