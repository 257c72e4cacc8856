// Text as the program holds it, and as Windows takes it.
//
// Inside the program text is UTF-8 in a std::string: every character the mission name and the
// output names look for (full stop, backslash, slash, colon) is ASCII, and no byte of a
// multibyte UTF-8 sequence is ever ASCII, so the byte-wise rules hold for any language.
// Windows names files in UTF-16, and a name there may hold a surrogate without its partner;
// such a surrogate is kept as the three bytes UTF-8 would give it were it a character (as
// WTF-8 does), so every name Windows hands over comes back to it unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace missionfix::text {

// UTF-16 of UTF-8 text. A byte that starts no valid sequence becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);

// UTF-8 of UTF-16 text; a surrogate without its partner keeps its three-byte form.
std::string toUtf8(std::u16string_view utf16);

// The byte length of the character that starts at `at`: 1 for ASCII and for a byte that
// starts no valid sequence, else 2 to 4.
std::size_t characterLength(std::string_view utf8, std::size_t at);

// The last `count` characters of UTF-8 text (all of it when it holds fewer): a character
// that takes several bytes, or a surrogate pair in UTF-16, counts as one.
std::string_view lastCharacters(std::string_view utf8, std::size_t count);

// The last `count` characters of bytes read as UTF-8 by its own rule, as a POSIX system's
// names are shown: a character is a valid UTF-8 sequence (the shortest form of a code point up
// to U+10FFFF that is no surrogate), and every byte that is no part of one counts as one
// character by itself. A name that is not UTF-8 keeps its bytes where it is not.
std::string_view lastValidUtf8Characters(std::string_view bytes, std::size_t count);

} // namespace missionfix::text
