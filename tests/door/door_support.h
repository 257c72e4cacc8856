// What the door's tests share: wide text, a fresh folder per test, files made and read with the
// system's own calls (not through the door under test).
#pragma once

#include "platform/wide_text.h"

#include <string>
#include <string_view>

namespace missionfix::doortest {

using platform::narrow;
using platform::wide;

// A fresh folder in the system's temporary folder, removed with everything in it at the end.
// Its path is absolute, in backslashes, without the "\\?\" form.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::wstring& path() const { return path_; }
    // The path of a name inside it, as the door takes paths: UTF-8.
    std::string operator/(std::string_view name) const;

  private:
    std::wstring path_;
};

// Through the "\\?\" form of the path, whatever its length. Both throw on failure.
void makeFolder(const std::wstring& path);
void writeFile(const std::wstring& path, std::string_view bytes);

// The wine version when the program runs under wine, else empty.
std::string wineVersion();

} // namespace missionfix::doortest
