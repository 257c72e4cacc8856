// code-page-tables: writes the data of text/code_pages/ (text/table_code_page.h says its form)
// from Windows' own conversion, as the program converts: for each page the page offers (listed in
// text/code_pages/code_pages.json, which the build writes into code_page_list.h), every
// code point of the Basic Multilingual Plane through platform::windowsCodePage(number), which is
// WideCharToMultiByte with WC_NO_BEST_FIT_CHARS, one character at a time.
//
//   code-page-tables.exe FOLDER
//
// writes FOLDER/NUMBER.txt for each page, each headed by what made it (the system and its
// locale). `make code-page-tables` runs it under wine (scripts/make-code-page-tables.sh).
// Exit status 0 when every page is written, 1 when one is not.
#include "code_page_list.h"
#include "platform/windows_code_page.h"
#include "tests/door/door_support.h"
#include "text/table_code_page.h"
#include "text/utf.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

using missionfix::text::CodePageTable;

using missionfix::testing::ListedCodePage;

// What converted: the system, its locale and its own ANSI code page.
std::string system() {
    const std::string wine = missionfix::doortest::wineVersion();
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    const int n = GetUserDefaultLocaleName(locale, LOCALE_NAME_MAX_LENGTH);
    return (wine.empty() ? std::string("Windows") : "wine " + wine) + ", locale " +
           missionfix::doortest::narrow(std::wstring_view(locale, n > 0 ? n - 1 : 0)) +
           ", ANSI code page " + std::to_string(GetACP());
}

// The page's table as the program converts to it; nothing when the system lacks the page or
// gives bytes a table cannot hold.
std::optional<CodePageTable> tableOf(unsigned number) {
    const std::unique_ptr<const missionfix::text::CodePage> page =
        missionfix::platform::windowsCodePage(number);
    if (!page) {
        std::fprintf(stderr, "code-page-tables: this system has no code page %u\n", number);
        return std::nullopt;
    }
    CodePageTable table{};
    for (std::size_t codePoint = 0; codePoint < table.size(); ++codePoint) {
        const std::string character =
            missionfix::text::toUtf8(std::u16string(1, static_cast<char16_t>(codePoint)));
        const std::optional<std::string> bytes = page->characterBytes(character);
        if (!bytes) {
            continue;
        }
        const std::optional<std::uint16_t> entry = missionfix::text::tableEntryOf(*bytes);
        if (!entry) {
            std::fprintf(stderr, "code-page-tables: code page %u gives U+%04X %zu bytes\n", number,
                         static_cast<unsigned>(codePoint), bytes->size());
            return std::nullopt;
        }
        table[codePoint] = *entry;
    }
    return table;
}

// The page's name, its title without the number: "Western" of "Western (1252)".
std::string_view nameOf(const ListedCodePage& page) {
    const std::string_view title = page.title;
    return title.substr(0, title.rfind(" ("));
}

bool writePage(const std::string& folder, const ListedCodePage& page,
               const std::string& madeUnder) {
    const std::optional<CodePageTable> table = tableOf(page.number);
    if (!table) {
        return false;
    }
    const std::string path = folder + "/" + std::to_string(page.number) + ".txt";
    std::ofstream out(path, std::ios::binary);
    out << "# Code page " << page.number << " (" << nameOf(page)
        << ") as Windows converts to it: WideCharToMultiByte with\n"
        << "# WC_NO_BEST_FIT_CHARS, each code point of the Basic Multilingual Plane alone.\n"
        << "# Made by `make code-page-tables` under " << madeUnder << ".\n"
        << "# BYTES CODE_POINT [COUNT]: README.md and text/table_code_page.h say the form.\n"
        << missionfix::text::codePageData(*table);
    out.close();
    if (!out) {
        std::fprintf(stderr, "code-page-tables: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s: code page %u\n", path.c_str(), page.number);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: code-page-tables FOLDER\n");
        return 2;
    }
    const std::string madeUnder = system();
    std::printf("code-page-tables: converting under %s\n", madeUnder.c_str());
    bool written = true;
    for (const ListedCodePage& page : missionfix::testing::kListedCodePages) {
        written = writePage(argv[1], page, madeUnder) && written;
    }
    return written ? 0 : 1;
}
