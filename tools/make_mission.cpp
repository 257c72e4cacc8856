// make-mission: writes a sample mission, for the demo, for trying the program by hand, and
// as seeds for fuzzing.
//
//   make-mission [--fixed] [--text TEXT | --turn-text BYTES] [--empty-chunks]
//                [--trailing BYTES] OUTPUT
//   make-mission --random NUMBER OUTPUT
#include "tools/random_mission.h"
#include "tools/sample_mission.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

using namespace missionfix::samples;

namespace {

int usage() {
    std::cerr << "usage: make-mission [--fixed] [--text TEXT | --turn-text BYTES]\n"
                 "                    [--empty-chunks] [--trailing BYTES] OUTPUT\n"
                 "       make-mission --random NUMBER OUTPUT\n"
                 "  --fixed          write the fixed form (NAME, AUTH, LAND) instead of the\n"
                 "                   editor form (GUID, editor land chunk)\n"
                 "  --text TEXT      the text chunk's body\n"
                 "  --turn-text N    a text chunk of N bytes with \"Turn=100\" every 100 bytes\n"
                 "  --empty-chunks   give the pass-through and text chunks no body\n"
                 "  --trailing N     N bytes after the land chunk, which the repair drops\n"
                 "  --random N       a mission made at random from the number N: any shape\n"
                 "                   the layout allows, some broken (cut short, a wrong\n"
                 "                   length, changed bytes); the same N, the same bytes\n";
    return 2;
}

bool parseCount(const char* text, std::size_t& count) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0') {
        return false;
    }
    count = static_cast<std::size_t>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    MissionParts parts;
    std::optional<std::uint64_t> randomSeed;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        std::size_t count = 0;
        if (arg == "--fixed") {
            parts.form = MissionForm::fixed;
        } else if (arg == "--text" && hasValue) {
            parts.textBody = argv[++i];
        } else if (arg == "--turn-text" && hasValue && parseCount(argv[++i], count)) {
            parts.textBody = turnText(count);
        } else if (arg == "--empty-chunks") {
            parts.passBody.clear();
            parts.textBody.clear();
        } else if (arg == "--trailing" && hasValue && parseCount(argv[++i], count)) {
            parts.trailing.assign(count, '\x7E');
        } else if (arg == "--random" && hasValue && parseCount(argv[++i], count)) {
            randomSeed = count;
        } else if (!arg.starts_with("--") && output.empty()) {
            output = arg;
        } else {
            return usage();
        }
    }
    if (output.empty()) {
        return usage();
    }
    const std::string bytes = randomSeed ? randomMission(*randomSeed) : buildMission(parts);
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::cerr << "make-mission: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
