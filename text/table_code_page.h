// A code page held as a table of every character of the Basic Multilingual Plane, and the
// data form such a table is kept in (text/code_pages/, one file a page, made from Windows' own
// conversion: text/code_pages/README.md).
//
// The page has the bytes of a character of that plane only: a surrogate, a code point beyond
// the plane (none of the pages the tables are of holds one) and a byte that starts no valid
// UTF-8 sequence are lacking.
//
// The data form, one line a run of characters, in the order of their bytes:
//
//   BYTES CODE_POINT [COUNT]
//
// BYTES in hexadecimal, two digits for one byte and four for a lead byte and a trail byte;
// CODE_POINT in hexadecimal, four digits; COUNT in decimal, 1 when left out: the characters
// CODE_POINT + i are BYTES + i for i from 0 to COUNT - 1, all of BYTES' length. A line that
// starts with '#' is a comment. Code point 0 is byte 0 and is listed as such; a character not
// listed is lacking.
#pragma once

#include "text/code_page.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace missionfix::text {

// One entry a code point of the Basic Multilingual Plane: 0 when the page lacks it (code point
// 0, byte 0, aside), a byte below 0x100, else the lead byte times 0x100 plus the trail byte.
inline constexpr std::size_t kCodePageTableSize = 0x10000;
using CodePageTableView = std::span<const std::uint16_t, kCodePageTableSize>;
using CodePageTable = std::array<std::uint16_t, kCodePageTableSize>;

// The page of a table, which it reads and does not own.
class TableCodePage final : public CodePage {
  public:
    explicit TableCodePage(CodePageTableView table) : table_(table) {}

    std::optional<std::string> characterBytes(std::string_view character) const override;

  private:
    CodePageTableView table_;
};

// The table entry of a character's bytes in a page: nothing for bytes the table cannot hold
// (none, more than two, or a zero lead byte).
std::optional<std::uint16_t> tableEntryOf(std::string_view bytes);

// The data form of a table: its lines, without comments.
std::string codePageData(CodePageTableView table);

// A table read from its data form; nothing, and why in `error` ("line 12: ..."), when the data
// is not that form, or lists a code point twice, or code point 0 as other than byte 0.
std::optional<std::vector<std::uint16_t>> readCodePageData(std::string_view data,
                                                           std::string& error);

} // namespace missionfix::text
