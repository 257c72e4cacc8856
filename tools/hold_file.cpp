// hold-file: opens a file for reading the way missionfix opens its mission (on Windows without
// sharing) and holds it open until its standard input ends, so that the tests can run the
// program on a file that another program holds.
//
//   hold-file PATH
//
// Prints "held" once the file is open, for whoever started it to know when to go on.
#include "platform/system.h"
#include "stream/errors.h"
#include "stream/file_stream.h"

#include <array>
#include <string_view>
#include <vector>

using namespace missionfix;

namespace {

void writeError(std::string_view text) {
    platform::writeStandardError(text.data(), text.size());
}

bool inputGoesOn() {
    std::array<char, 256> input{};
    const platform::Result<std::size_t> read =
        platform::readStandardInput(input.data(), input.size());
    return !read.failed() && read.value() > 0;
}

} // namespace

int main(int argc, char** argv) {
    platform::prepareStandardHandles();
    const std::vector<std::string> arguments = platform::programArguments(argc, argv);
    if (arguments.size() != 1) {
        writeError("usage: hold-file PATH\n");
        return 2;
    }
    try {
        TFileStream held(arguments.front(), FileMode::openRead);
        constexpr std::string_view kHeld = "held\n";
        if (const platform::Status said = platform::writeStandardOutput(kHeld.data(), kHeld.size());
            said.failed()) {
            writeError("hold-file: " + platform::systemErrorText(said.error()) + "\n");
            return 1;
        }
        while (inputGoesOn()) {
        }
    } catch (const Exception& error) {
        writeError(std::string("hold-file: ") + error.what() + "\n");
        return 1;
    }
    return 0;
}
