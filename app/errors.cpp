// The dialogue's own errors (see errors.h).
#include "app/errors.h"

namespace missionfix {

// Not inlined, so that the return address is the code that raised the error.
[[gnu::noinline]] EInOutError::EInOutError(const std::string& message)
    : Exception(message), address_(__builtin_return_address(0)) {}

} // namespace missionfix
