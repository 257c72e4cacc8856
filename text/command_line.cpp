// The Windows command-line rule (see command_line.h).
#include "text/command_line.h"

namespace missionfix {

namespace {

bool isSeparator(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::vector<std::string> splitCommandLine(std::string_view commandLine) {
    std::vector<std::string> arguments;
    std::size_t i = 0;
    const std::size_t n = commandLine.size();
    while (i < n) {
        if (isSeparator(commandLine[i])) {
            ++i;
            continue;
        }
        std::string argument;
        while (i < n && !isSeparator(commandLine[i])) {
            if (commandLine[i] == '"') {
                const std::size_t close = commandLine.find('"', i + 1);
                const std::size_t end = close == std::string_view::npos ? n : close;
                argument.append(commandLine.substr(i + 1, end - i - 1));
                i = close == std::string_view::npos ? n : close + 1;
            } else {
                argument += commandLine[i++];
            }
        }
        if (!argument.empty()) {
            arguments.push_back(std::move(argument));
        }
    }
    return arguments;
}

} // namespace missionfix
