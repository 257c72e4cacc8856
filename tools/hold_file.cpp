// hold-file: opens a file for reading the way missionfix opens its mission (on Windows without
// sharing) and holds it open until its standard input ends, so that the tests can run the
// program on a file that another program holds.
//
//   hold-file PATH
//
// Prints "held" once the file is open, for whoever started it to know when to go on.
#include "io/errors.h"
#include "io/os.h"
#include "io/stream.h"

#include <array>
#include <string_view>
#include <vector>

using namespace missionfix;

namespace {

void writeError(std::string_view text) {
    os::writeStandardError(text.data(), text.size());
}

} // namespace

int main(int argc, char** argv) {
    os::prepareStandardHandles();
    const std::vector<std::string> arguments = os::programArguments(argc, argv);
    if (arguments.size() != 1) {
        writeError("usage: hold-file PATH\n");
        return 2;
    }
    try {
        TFileStream held(arguments.front(), FileMode::openRead);
        constexpr std::string_view kHeld = "held\n";
        os::writeStandardOutput(kHeld.data(), kHeld.size());
        std::array<char, 256> input{};
        while (os::readStandardInput(input.data(), input.size()) > 0) {
        }
    } catch (const Exception& error) {
        writeError(std::string("hold-file: ") + error.what() + "\n");
        return 1;
    }
    return 0;
}
