// The words that end a run on one mission, as the console shows them and the browser page
// shows them in its row for the mission: "OK!", or "FAIL:" and the error's message.
#pragma once

#include <string>
#include <string_view>

namespace missionfix {

inline constexpr std::string_view kSuccessLine = "OK!";
inline constexpr std::string_view kFailureLead = "FAIL:";

inline std::string failureLine(std::string_view message) {
    return std::string(kFailureLead) + std::string(message);
}

} // namespace missionfix
