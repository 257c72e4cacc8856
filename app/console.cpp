// The console channel over the system door's standard handles (see console.h).
#include "app/console.h"

#include "app/errors.h"
#include "platform/system.h"

namespace missionfix {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

} // namespace

Console::Console() : flushEachLine_(platform::standardOutputIsConsole()) {}

void Console::writeLine(std::string_view text) {
    pending_.append(text);
    pending_.append(kLineEnd);
    if (flushEachLine_) {
        flush();
    }
}

void Console::flush() {
    const std::string out = std::move(pending_);
    pending_.clear();
    const platform::Status written = platform::writeStandardOutput(out.data(), out.size());
    if (written.failed()) {
        throw EInOutError(platform::systemErrorText(written.error()));
    }
}

std::string_view Console::readInput() {
    if (inputEnded_) {
        return {};
    }
    const platform::Result<std::size_t> read =
        platform::readStandardInput(input_.data(), input_.size());
    inputEnded_ = read.failed() || read.value() == 0;
    return inputEnded_ ? std::string_view() : std::string_view(input_.data(), read.value());
}

} // namespace missionfix
