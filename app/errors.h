// The dialogue's own error: that of the console rather than of the work. It joins the
// program's error family (stream/errors.h) so that one report serves every error that leaves
// the dialogue.
#pragma once

#include "stream/errors.h"

#include <string>

namespace missionfix {

// The answer at the closing wait is not a number, or a console line could not be written.
// It ends the program with the unhandled-error report, which names the code that raised it.
class EInOutError : public Exception {
  public:
    explicit EInOutError(const std::string& message = "Invalid numeric input");
    const char* className() const noexcept override { return "EInOutError"; }

    // The code address that raised the error, for the report.
    const void* address() const noexcept { return address_; }

  private:
    const void* address_;
};

} // namespace missionfix
