// The system's error texts as the program shows them: one line, without the trailing blanks,
// line ends and full stops the systems put after their sentences (the messages add their own).
#pragma once

#include <string>

namespace missionfix {

inline std::string trimSystemText(std::string text) {
    while (!text.empty() &&
           (static_cast<unsigned char>(text.back()) <= ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

} // namespace missionfix
