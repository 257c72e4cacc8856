// Text in a code page: the 8-bit text of the programs of the editor's era. The mission's
// "NAME" chunk is written in the system's ANSI code page, and so is console text sent to a
// file or a pipe; the repaired copy's name ends in the mission path's last two characters as
// that code page counts them.
//
// A code page is what the system says of it (platform/system.h supplies the system's own):
// the bytes of one character, or nothing when the page lacks it. The rules over whole texts
// are written here once: each character the page lacks is one '?', never a lookalike (L for Ł
// would name another file, or another mission), and a character is one code point, a
// surrogate pair counting as one.
#pragma once

#include "text/utf.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace missionfix::text {

class CodePage {
  public:
    virtual ~CodePage() = default;

    // One character in this page, or nothing when the page does not hold it. The character is
    // UTF-8 as the program holds it (see utf.h): one code point, a surrogate without its
    // partner in its three-byte form, or a single byte that starts no valid sequence.
    virtual std::optional<std::string> characterBytes(std::string_view character) const = 0;

    // The length in bytes of the character of the text that starts at `at`: a code point of
    // UTF-8 (see utf.h), unless the page reads the program's text another way.
    virtual std::size_t characterLength(std::string_view text, std::size_t at) const {
        return text::characterLength(text, at);
    }

    // The last `count` characters of a name held in this page, which end the repaired copy's
    // name: as a code page counts them (lastCharactersInCodePage), unless the page's names are
    // counted another way.
    virtual std::string lastCharactersOfName(std::string_view name, std::size_t count) const;
};

// Names as POSIX systems hold them: bytes, passed on as they are. In this page every byte is a
// character of its own and stands for itself, so names and the "NAME" chunk keep the bytes they
// were given. The repaired copy's name ends in the path's last two characters as the system
// shows the name, in UTF-8 (lastValidUtf8Characters, utf.h): whole characters where the bytes
// are UTF-8, each other byte counting alone, so `Straße` gives `Straße._ße`.
const CodePage& bytesAsTheyAre();

// What a character the page lacks becomes.
inline constexpr char kLackingCharacter = '?';

// The text in the page, each character the page lacks one '?'.
std::string toCodePage(std::string_view text, const CodePage& page);

// The same cut to at most `byteCount` bytes, in whole characters: a character of several
// bytes that does not fit whole is left out, with everything after it.
std::string toCodePage(std::string_view text, const CodePage& page, std::size_t byteCount);

// The text in the page when the page holds every character of it; else nothing.
std::optional<std::string> toCodePageExactly(std::string_view text, const CodePage& page);

// The last `count` characters of the text as the page counts them. When the page holds the
// whole text, the fewest whole characters at its end that take `count` bytes or more in the
// page, so that a character of two bytes counts as two (地図 ends in 図), and the end never
// starts inside a character (表1, 95 5C 31, ends in 表1, not in the trail byte 5C, a
// backslash); else the text's last `count` characters. Either way the characters are those of
// the text itself: nothing goes through the page and back.
std::string lastCharactersInCodePage(std::string_view text, std::size_t count,
                                     const CodePage& page);

} // namespace missionfix::text
