// make-mission: writes a sample mission, for the demo, for trying the program by hand, and
// as seeds for fuzzing.
//
//   make-mission [--fixed] [--text TEXT | --turn-text BYTES] [--empty-chunks]
//                [--trailing BYTES] OUTPUT
//   make-mission --random NUMBER OUTPUT
#include "tools/random_mission.h"
#include "tools/sample_mission.h"

#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <limits>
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
                 "                   length, changed bytes); the same N, the same bytes\n"
                 "Numbers are whole numbers in decimal digits; one out of range is refused.\n";
    return 2;
}

// A whole number in decimal digits alone, within the range of T: a sign, a blank or a number
// T cannot hold is refused rather than wrapped, so that two different arguments never give
// the same mission.
template <typename T> std::optional<T> parseNumber(std::string_view text) {
    T value{};
    const char* const end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The number after `option`, or nothing after saying why it is refused.
template <typename T> std::optional<T> numberAfter(std::string_view option, std::string_view text) {
    const std::optional<T> value = parseNumber<T>(text);
    if (!value) {
        std::cerr << "make-mission: " << option << " takes a whole number from 0 to "
                  << std::numeric_limits<T>::max() << ", not \"" << text << "\"\n";
    }
    return value;
}

} // namespace

int main(int argc, char** argv) {
    MissionParts parts;
    std::optional<std::uint64_t> randomSeed;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--random" && hasValue) {
            randomSeed = numberAfter<std::uint64_t>(arg, argv[++i]);
            if (!randomSeed) {
                return 2;
            }
        } else if ((arg == "--turn-text" || arg == "--trailing") && hasValue) {
            const std::optional<std::size_t> count = numberAfter<std::size_t>(arg, argv[++i]);
            if (!count) {
                return 2;
            }
            if (arg == "--turn-text") {
                parts.textBody = turnText(*count);
            } else {
                parts.trailing.assign(*count, '\x7E');
            }
        } else if (arg == "--fixed") {
            parts.form = MissionForm::fixed;
        } else if (arg == "--text" && hasValue) {
            parts.textBody = argv[++i];
        } else if (arg == "--empty-chunks") {
            parts.passBody.clear();
            parts.textBody.clear();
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
