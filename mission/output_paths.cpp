// The paths derived from the mission's path (see output_paths.h).
#include "mission/output_paths.h"

namespace missionfix {

std::string missionNameOf(std::string_view inputPath) {
    // Every delimiter is ASCII, which no byte of a longer character is: neither a UTF-8
    // sequence nor a double-byte character in the ANSI code page, whose second byte may well
    // be a backslash there ("表" is 95 5C in code page 932).
    const std::size_t lastDelimiter = inputPath.find_last_of(".\\/:");
    if (lastDelimiter != std::string_view::npos && inputPath[lastDelimiter] == '.') {
        return std::string(inputPath.substr(0, lastDelimiter));
    }
    return std::string(inputPath);
}

std::string repairedCopyPathOf(std::string_view inputPath, const text::CodePage& codePage) {
    constexpr std::size_t kTailLength = 2;
    // A name the ANSI code page can hold ends as it always has: in the code page's last two
    // bytes, so that a double-byte character counts as two, but in whole characters of the
    // path: a tail that started at the second byte of a character could name another folder
    // (表1 is 95 5C 31: the bytes 5C 31 read "\1") or another character. A POSIX name ends in
    // its last two characters of UTF-8 (text::bytesAsTheyAre says how).
    return std::string(inputPath) + "._" + codePage.lastCharactersOfName(inputPath, kTailLength);
}

std::string landPicturePathOf(std::string_view inputPath) {
    return std::string(inputPath) + ".bmp";
}

} // namespace missionfix
