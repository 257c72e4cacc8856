// The text chunk's body, streamed and repaired (see text_body.h).
#include "mission/text_body.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace missionfix {

namespace {

constexpr std::string_view kTurnPattern = "Turn=100";
constexpr std::string_view kTurnReplacement = "99 ";
constexpr std::size_t kTurnReplacementOffset = 5;
static_assert(kTurnReplacementOffset + kTurnReplacement.size() == kTurnPattern.size());

constexpr std::size_t kMostHeldBack = kTurnPattern.size() - 1;

// The length of the longest end of text that is a beginning of the pattern, short of a whole
// pattern.
std::size_t patternStartAtEnd(std::string_view text) {
    for (std::size_t held = kMostHeldBack; held > 0; --held) {
        if (text.ends_with(kTurnPattern.substr(0, held))) {
            return held;
        }
    }
    return 0;
}

} // namespace

std::size_t TurnLimitScan::repair(char* text, std::size_t length) {
    if (zeroSeen_) {
        return 0;
    }
    const char* zero = static_cast<const char*>(std::memchr(text, 0, length));
    zeroSeen_ = zero != nullptr;
    const std::string_view scanned(text, zero ? static_cast<std::size_t>(zero - text) : length);
    for (std::size_t at = scanned.find(kTurnPattern); at != std::string_view::npos;
         at = scanned.find(kTurnPattern, at + kTurnPattern.size())) {
        std::copy(kTurnReplacement.begin(), kTurnReplacement.end(),
                  text + at + kTurnReplacementOffset);
    }
    return zeroSeen_ ? 0 : patternStartAtEnd(scanned);
}

void convertTextBody(TStream& in, TStream& out, std::int64_t length) {
    std::vector<char> buffer(kMostHeldBack + static_cast<std::size_t>(std::clamp<std::int64_t>(
                                                 length, 0, TStream::kCopyPieceSize)));
    TurnLimitScan scan;
    std::size_t held = 0;
    while (length > 0) {
        const auto n =
            static_cast<std::size_t>(std::min<std::int64_t>(length, TStream::kCopyPieceSize));
        in.readBuffer(buffer.data() + held, n);
        length -= static_cast<std::int64_t>(n);
        const std::size_t filled = held + n;
        held = scan.repair(buffer.data(), filled);
        if (length == 0) {
            held = 0; // the body ends here: no match can finish later
        }
        out.writeBuffer(buffer.data(), filled - held);
        std::copy(buffer.data() + filled - held, buffer.data() + filled, buffer.data());
    }
}

} // namespace missionfix
