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
#include "text/table_code_page.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>

namespace missionfix::web {

namespace {

// The page's ANSI code page, the table the worker writes (text/table_code_page.h says its
// form). None of the pages offered holds a character beyond the Basic Multilingual Plane.
text::CodePageTable codePageTable{};

const text::TableCodePage tableCodePage(codePageTable);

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
