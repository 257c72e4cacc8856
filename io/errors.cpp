#include "io/errors.h"

#include "io/os.h"

namespace missionfix {

// Not inlined, so that the return address is the code that raised the error.
[[gnu::noinline]] Exception::Exception(const std::string& message)
    : std::runtime_error(message), address_(__builtin_return_address(0)) {}

namespace {

std::string fileMessage(const char* what, const std::string& path, int systemError) {
    return std::string(what) + " \"" + os::fullPathName(path) + "\". " +
           os::systemErrorText(systemError);
}

} // namespace

EFOpenError cannotOpen(const std::string& path, int systemError) {
    return EFOpenError(fileMessage("Cannot open file", path, systemError));
}

EFCreateError cannotCreate(const std::string& path, int systemError) {
    return EFCreateError(fileMessage("Cannot create file", path, systemError));
}

} // namespace missionfix
