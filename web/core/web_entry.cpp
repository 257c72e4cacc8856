// The browser page's entry: the same run as the program's on one mission (run/mission_run.h),
// on the page's own streams (page_streams.h), with the ANSI code page the user chose on the
// page.
//
// The worker (web/page/worker/core.js) fills the code-page table, calls missionfix_web_run with
// the mission's file name and size and shows the line it answers, and explains a failure by its
// kind (missionfix_web_failure_kind); the outputs' sinks then hold the repaired copy and the
// picture, which the page offers under the names missionfix_web_repaired_name and
// missionfix_web_picture_name give.
#include "mission/output_paths.h"
#include "mission/result_line.h"
#include "run/mission_run.h"
#include "stream/errors.h"
#include "text/table_code_page.h"
#include "text/utf.h"
#include "web/core/page_imports.h"
#include "web/core/page_streams.h"
#include "web/core/warm_up.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <string>
#include <string_view>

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

// The kinds of failure the page tells apart, each explained in words of its own: what the page
// names a failure of each of the error family's kinds (their report's names), and the one failure
// the page's entry meets before the core does.
struct FailureKind {
    std::string_view error;
    std::string_view page;
};
constexpr FailureKind kFailureKinds[] = {
    {"EFOpenError", "open"},   {"EFCreateError", "create"}, {"EReadError", "read"},
    {"EWriteError", "write"},  {"EOutOfMemory", "memory"},
};
constexpr std::string_view kNameTooLongKind = "name-too-long";

std::string_view pageKindOf(std::string_view errorKind) {
    for (const FailureKind& kind : kFailureKinds) {
        if (kind.error == errorKind) {
            return kind.page;
        }
    }
    return errorKind.empty() ? std::string_view() : std::string_view("page");
}

// The last run's kind of failure, as the page names it; empty after OK!.
std::string lastFailureKind;

const char* ended(std::string line, std::string_view kind) {
    lastFailureKind = kind;
    return answered(std::move(line));
}

// The longest file name the common file systems take: 255 UTF-16 units (NTFS, exFAT, FAT's long
// names). And the longest in bytes of UTF-8 that every engine the page runs in saves a download
// under: a browser saves into a temporary name of its own first, the name and a suffix, which
// ext4's 255 bytes must hold (Chromium cancels a download of a name of 245 bytes or more,
// Firefox saves an empty file from 242 on). The program's own limit is the file system's, 255
// bytes; the page's outputs are all downloads too, so the page keeps to the browsers' lower one.
constexpr std::size_t kLongestFileName = 255;
constexpr std::size_t kLongestSavedName = 240;

bool fitsFileSystems(const std::string& name) {
    return name.size() <= kLongestSavedName && text::toUtf16(name).size() <= kLongestFileName;
}

// What the Windows program says when it cannot create a file under a name that long (the
// system's text, its full stop dropped as the program drops it).
constexpr const char* kNameTooLong = "The filename or extension is too long";

// The program creates the repaired copy before it reads the mission, and the picture after the
// repair; a name that is too long fails where the program would fail to create that file.
// Both are checked before the run here: the picture's name is the longer only by a unit or two
// for a name that ends in characters of two bytes in the code page, so a mission both broken and
// named at that edge is the one case where the page names the picture's failure, not the read's.
std::string outputNameFailure(const std::string& name) {
    for (const std::string& output :
         {repairedCopyPathOf(name, tableCodePage), landPicturePathOf(name)}) {
        if (!fitsFileSystems(output)) {
            return cannotCreate(output, kNameTooLong).what();
        }
    }
    return {};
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
// land into the worker's outputs, whose sinks are files (1) or Blobs (0); answers the result
// line as the console shows it: "OK!", or "FAIL:" and the message. The outputs are named for
// `name`, the NAME chunk is made of `composed`, the same name composed (NFC) by the worker. The
// core suspends in its reads and hand-overs (Asyncify): the worker calls this with ccall's async
// option. Where the outputs are files of a folder, the worker tries them first: copyRefused,
// when not empty, is why the repaired copy cannot be created, which ends the run before it reads
// anything, as the program's; pictureRefused why the picture cannot be, which ends it once the
// copy is written.
EMSCRIPTEN_KEEPALIVE const char* missionfix_web_run(const char* name, const char* composed,
                                                    double size, int files,
                                                    const char* copyRefused,
                                                    const char* pictureRefused) {
    if (std::string failure = web::outputNameFailure(name); !failure.empty()) {
        return web::ended(failureLine(failure), web::kNameTooLongKind);
    }
    if (*copyRefused != '\0') {
        return web::ended(failureLine(cannotCreate(repairedCopyPathOf(name, web::tableCodePage),
                                                   copyRefused)
                                          .what()),
                          web::pageKindOf(EFCreateError().className()));
    }
    const auto missionSize = static_cast<std::int64_t>(size);
    const web::PageStreamShape shape =
        web::shapeFor(missionSize, files != 0 ? web::Sinks::files : web::Sinks::blobs);
    web::PageMissionSource source;
    web::ReadAheadStream mission(source, missionSize, shape.reading);
    web::PageOutputSink repairedSink(web::PageOutput::repairedCopy);
    web::PageOutputSink pictureSink(web::PageOutput::picture);
    web::RefusingSink pictureRefusal(cannotCreate(landPicturePathOf(name), pictureRefused).what());
    web::HandOverStream repaired(repairedSink, shape.outputs);
    web::HandOverStream picture(
        *pictureRefused != '\0' ? static_cast<web::OutputSink&>(pictureRefusal) : pictureSink,
        shape.outputs);
    MissionResult result =
        runMission(mission, missionNameOf(composed), repaired, picture, web::tableCodePage);
    return web::ended(std::move(result.line), web::pageKindOf(result.kind));
}

// The kind of failure of the last run, as the page names it (kFailureKinds); empty after OK!.
EMSCRIPTEN_KEEPALIVE const char* missionfix_web_failure_kind() {
    return web::lastFailureKind.c_str();
}

// The result line of a failure of the kind ("read", "write" or "memory") that the worker meets
// outside the core's run, in the program's words for it.
EMSCRIPTEN_KEEPALIVE const char* missionfix_web_failure_line(const char* kind) {
    const std::string_view asked(kind);
    if (asked == "read") {
        return web::answered(failureLine(EReadError().what()));
    }
    if (asked == "memory") {
        return web::answered(failureLine(EOutOfMemory().what()));
    }
    return web::answered(failureLine(EWriteError().what()));
}

// Runs the core once on a mission of its own, in memory, and lets it go: a new worker's
// WebAssembly runs slowly at first, as the browser makes its code faster only once it has run
// (make bench-web times the first mission after Clear), and this memory, written once, is what
// the first mission's run takes again.
EMSCRIPTEN_KEEPALIVE void missionfix_web_warm_up() {
    (void)web::warmUp(web::tableCodePage);
}

// The largest mission the page takes, in bytes.
EMSCRIPTEN_KEEPALIVE double missionfix_web_largest_mission() {
    return static_cast<double>(web::kLargestMission);
}

EMSCRIPTEN_KEEPALIVE const char* missionfix_web_repaired_name(const char* path) {
    return web::answered(repairedCopyPathOf(path, web::tableCodePage));
}

EMSCRIPTEN_KEEPALIVE const char* missionfix_web_picture_name(const char* path) {
    return web::answered(landPicturePathOf(path));
}

// 1 when the code page holds every character of the mission name that the "NAME" chunk of the
// mission at `path` holds, 0 when some became '?'.
EMSCRIPTEN_KEEPALIVE int missionfix_web_name_kept(const char* path) {
    return text::toCodePageExactly(missionNameOf(path), web::tableCodePage).has_value() ? 1 : 0;
}

} // extern "C"
