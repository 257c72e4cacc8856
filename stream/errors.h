// The program's error family. Every failure a user can meet is one of these: it carries a
// single line of message text, is thrown where the failure happens and is caught once, in
// main. Broken internal assumptions are asserts, not members of this family.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace missionfix {

class Exception : public std::runtime_error {
  public:
    explicit Exception(const std::string& message);

    // The kind's name as the unhandled-error report prints it.
    virtual const char* className() const noexcept { return "Exception"; }
};

#define MISSIONFIX_ERROR_KIND(Kind, DefaultMessage)                                                \
    class Kind : public Exception {                                                                \
      public:                                                                                      \
        explicit Kind(const std::string& message = DefaultMessage) : Exception(message) {}         \
        const char* className() const noexcept override { return #Kind; }                          \
    };

MISSIONFIX_ERROR_KIND(EFOpenError, "Cannot open file")
MISSIONFIX_ERROR_KIND(EFCreateError, "Cannot create file")
MISSIONFIX_ERROR_KIND(EReadError, "Stream read error")
MISSIONFIX_ERROR_KIND(EWriteError, "Stream write error")
// Memory ran out (the C++ library's std::bad_alloc, which carries no message of its own).
MISSIONFIX_ERROR_KIND(EOutOfMemory, "Out of memory")

#undef MISSIONFIX_ERROR_KIND

// "Cannot open file \"<path>\". <reason>": the path as the user's messages show it (the file
// streams give it in full) and the reason in words (the system's text for its error, say).
// Only words are put together here: what the system says is the file streams' to ask.
EFOpenError cannotOpen(std::string_view shownPath, std::string_view reason);
// "Cannot create file \"<path>\". <reason>"
EFCreateError cannotCreate(std::string_view shownPath, std::string_view reason);

} // namespace missionfix
