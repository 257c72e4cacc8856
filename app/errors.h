// The dialogue's own errors: those of the console rather than of the work. They join the
// program's error family (stream/errors.h) so that one report serves every error that leaves
// the dialogue.
#pragma once

#include "mission/result_line.h"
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

// What the work's failure shows when memory runs out (the system's std::bad_alloc).
class EOutOfMemory : public Exception {
  public:
    EOutOfMemory() : Exception(std::string(kOutOfMemoryMessage)) {}
    const char* className() const noexcept override { return "EOutOfMemory"; }
};

} // namespace missionfix
