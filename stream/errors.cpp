// The error family, and the words of the file messages.
#include "stream/errors.h"

namespace missionfix {

// The base keeps its own copy of the text, so a temporary string may be passed.
Exception::Exception(const std::string& message) : std::runtime_error(message) {}

namespace {

std::string fileMessage(std::string_view what, std::string_view shownPath,
                        std::string_view reason) {
    std::string message(what);
    // Path and reason go in unaltered; an empty reason leaves the message ending in ". ".
    message.append(" \"").append(shownPath).append("\". ").append(reason);
    return message;
}

} // namespace

// Builds the error without throwing it; openHandle throws what it gets back.
EFOpenError cannotOpen(std::string_view shownPath, std::string_view reason) {
    return EFOpenError(fileMessage("Cannot open file", shownPath, reason));
}

EFCreateError cannotCreate(std::string_view shownPath, std::string_view reason) {
    return EFCreateError(fileMessage("Cannot create file", shownPath, reason));
}

} // namespace missionfix
