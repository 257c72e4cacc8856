// The error family, and the file messages with their full paths and the system's texts.
#include "stream/errors.h"

#include "platform/system.h"

namespace missionfix {

Exception::Exception(const std::string& message) : std::runtime_error(message) {}

namespace {

// The path as the user's messages show it: in full, or as given when it cannot be named.
std::string shownPath(const std::string& path) {
    const platform::Result<std::string> full = platform::fullPathName(path);
    return full.failed() ? path : full.value();
}

std::string fileMessage(const char* what, const std::string& path, int systemError) {
    return std::string(what) + " \"" + shownPath(path) + "\". " +
           platform::systemErrorText(systemError);
}

} // namespace

EFOpenError cannotOpen(const std::string& path, int systemError) {
    return EFOpenError(fileMessage("Cannot open file", path, systemError));
}

EFCreateError cannotCreate(const std::string& path, int systemError) {
    return EFCreateError(fileMessage("Cannot create file", path, systemError));
}

} // namespace missionfix
