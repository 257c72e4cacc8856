// The browser page's entry: the same run as the program's on one mission (run/mission_run.h),
// on the page's own streams (page_streams.h), with the ANSI code page the user chose on the
// page.
//
// The worker (web/worker.js) fills the code-page table, calls missionfix_web_run with the
// mission's file name and size and shows the line it answers; the worker then holds the
// repaired copy and the picture, which it offers under the names missionfix_web_repaired_name
// and missionfix_web_picture_name give.
#include "mission/output_paths.h"
#include "run/mission_run.h"
#include "text/table_code_page.h"
#include "web/page_streams.h"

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

// Repairs the mission `name` of `size` bytes, which the worker reads for it, and draws its
// land into the worker's outputs; answers the result line as the console shows it: "OK!", or
// "FAIL:" and the message. The core suspends in its reads (Asyncify): the worker calls this
// with ccall's async option.
EMSCRIPTEN_KEEPALIVE const char* missionfix_web_run(const char* name, double size) {
    web::PageMissionStream mission(static_cast<std::int64_t>(size));
    web::PageOutputStream repaired(web::PageOutput::repairedCopy);
    web::PageOutputStream picture(web::PageOutput::picture);
    return web::answered(
        runMission(mission, missionNameOf(name), repaired, picture, web::tableCodePage).line);
}

EMSCRIPTEN_KEEPALIVE const char* missionfix_web_repaired_name(const char* path) {
    return web::answered(repairedCopyPathOf(path, web::tableCodePage));
}

EMSCRIPTEN_KEEPALIVE const char* missionfix_web_picture_name(const char* path) {
    return web::answered(landPicturePathOf(path));
}

} // extern "C"
