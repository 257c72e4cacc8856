// A Windows code page by its number, as Windows itself converts to it. ansiCodePage()
// (system.h) is this for the system's own ANSI code page; the door's tests take other pages
// through it, so that what they check is the conversion the program ships with. Windows
// builds only.
#pragma once

#include "text/code_page.h"

#include <memory>

namespace missionfix::platform {

// The code page of that number (1252, 932, 65001 for UTF-8...) through WideCharToMultiByte:
// a character the page lacks is nothing, never a lookalike (L for Ł would name another file).
// Null when the system has no such code page.
std::unique_ptr<const text::CodePage> windowsCodePage(unsigned number);

} // namespace missionfix::platform
