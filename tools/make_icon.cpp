// make-icon: writes the program's icon, drawn by tools/icon_picture.cpp: the icon file that the
// Windows program's resources carry, at 16, 32, 48 and 256 pixels, or a PNG file of the scene
// at one side, for the browser page's web app manifest.
//
//   make-icon OUTPUT
//   make-icon --png SIDE OUTPUT        SIDE from 1 to 1024
//
// The same bytes on every run and every machine: the Windows build and the page's build run it.
#include "tools/icon_file.h"
#include "tools/icon_picture.h"
#include "tools/png_file.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr int kLargestPngSide = 1024;

int usage() {
    std::cerr << "usage: make-icon OUTPUT\n"
                 "       make-icon --png SIDE OUTPUT   (SIDE from 1 to "
              << kLargestPngSide << ")\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::byte> bytes;
    std::string output;
    if (argc == 2) {
        output = argv[1];
        bytes = missionfix::icons::iconFile(missionfix::icons::programIconImages());
    } else if (argc == 4 && std::string_view(argv[1]) == "--png") {
        const std::string_view given(argv[2]);
        int side = 0;
        const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), side);
        if (error != std::errc{} || end != given.data() + given.size() || side < 1 ||
            side > kLargestPngSide) {
            return usage();
        }
        output = argv[3];
        bytes = missionfix::icons::pngFile(missionfix::icons::drawProgramIcon(side));
    } else {
        return usage();
    }
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        std::cerr << "make-icon: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
