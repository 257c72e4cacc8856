// Windows' wide text (UTF-16 in wchar_t, 16 bits there) to and from the program's UTF-8
// (text/utf.h), for the Windows door and its tests. Windows builds only.
#pragma once

#include "text/utf.h"

#include <string>
#include <string_view>

namespace missionfix::platform {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16");

inline std::wstring wide(std::string_view utf8) {
    const std::u16string utf16 = text::toUtf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

inline std::string narrow(std::wstring_view utf16) {
    return text::toUtf8(std::u16string(utf16.begin(), utf16.end()));
}

} // namespace missionfix::platform
