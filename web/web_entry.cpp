// The browser page's entry: the same repair pass and picture export as the program, on a
// mission that the page's worker has put into the file system the core sees (emscripten's),
// with the ANSI code page the user chose on the page.
//
// The worker (web/worker.js) fills the code-page table, puts the mission at its own name in
// the current folder, calls missionfix_web_run with that name and shows the line it answers;
// the repaired copy and the picture are then beside the mission, under the names
// missionfix_web_repaired_name and missionfix_web_picture_name give.
#include "mission/output_paths.h"
#include "run/mission_run.h"
#include "text/code_page.h"
#include "text/utf.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace missionfix::web {

namespace {

// The page's ANSI code page, one entry a character of the Basic Multilingual Plane: 0 when the
// page lacks it, a byte below 0x100, else a lead byte (high) and a trail byte (low). None of
// the pages offered holds a character beyond that plane. Code point 0 is byte 0 in them all.
std::array<std::uint16_t, 0x10000> codePageTable{};

class TableCodePage final : public text::CodePage {
  public:
    std::optional<std::string> characterBytes(std::string_view character) const override {
        const std::u16string units = text::toUtf16(character);
        if (units.size() != 1 || (units.front() >= 0xD800 && units.front() <= 0xDFFF)) {
            return std::nullopt;
        }
        // A single byte that starts no valid UTF-8 sequence comes back as U+FFFD, which none
        // of the pages holds.
        if (character != text::toUtf8(units)) {
            return std::nullopt;
        }
        const char16_t unit = units.front();
        if (unit == 0) {
            return std::string(1, '\0');
        }
        const std::uint16_t bytes = codePageTable[unit];
        if (bytes == 0) {
            return std::nullopt;
        }
        if (bytes < 0x100) {
            return std::string(1, static_cast<char>(bytes));
        }
        return std::string{static_cast<char>(bytes >> 8), static_cast<char>(bytes & 0xFF)};
    }
};

const TableCodePage tableCodePage;

std::string answer;

const char* answered(std::string text) {
    answer = std::move(text);
    return answer.c_str();
}

} // namespace

} // namespace missionfix::web

using namespace missionfix;

extern "C" {

// Where the worker writes the code-page table (see codePageTable).
EMSCRIPTEN_KEEPALIVE std::uint16_t* missionfix_web_code_page_table() {
    return web::codePageTable.data();
}

// Repairs the mission at `path` and draws its land; answers the result line as the console
// shows it: "OK!", or "FAIL:" and the message.
EMSCRIPTEN_KEEPALIVE const char* missionfix_web_run(const char* path) {
    return web::answered(runMission(path, web::tableCodePage).line);
}

EMSCRIPTEN_KEEPALIVE const char* missionfix_web_repaired_name(const char* path) {
    return web::answered(repairedCopyPathOf(path, web::tableCodePage));
}

EMSCRIPTEN_KEEPALIVE const char* missionfix_web_picture_name(const char* path) {
    return web::answered(landPicturePathOf(path));
}

} // extern "C"
