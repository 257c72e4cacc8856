// make-icon: writes the program's icon, the icon file that the Windows program's resources
// carry, drawn by tools/icon_picture.cpp at 16, 32, 48 and 256 pixels.
//
//   make-icon OUTPUT
//
// The same bytes on every run and every machine: the build runs it for each Windows build.
#include "tools/icon_file.h"
#include "tools/icon_picture.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make-icon OUTPUT\n";
        return 2;
    }
    const std::string output = argv[1];
    const std::vector<std::byte> bytes =
        missionfix::icons::iconFile(missionfix::icons::programIconImages());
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
