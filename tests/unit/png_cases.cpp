// png-cases: what tests/unit/png_check.py reads make-icon's PNG writer back against.
//
//   png-cases --cases FOLDER       for each picture of the table below, NAME.png as the writer
//                                  makes it and NAME.pixels, the picture it was given
//   png-cases --icon SIDE FILE     FILE, the .pixels of the program's icon at SIDE pixels as
//                                  its painter draws it (its PNG file is make-icon's own:
//                                  make-icon --png SIDE)
//
// A .pixels file holds a square picture of palette indices, integers little-endian:
//
//   side             4 bytes
//   entries          4 bytes: the palette's length, 1 to 256
//   palette          3 bytes an entry: red, green, blue
//   pixels           side x side bytes, palette indices, top row first
#include "tests/support/temp_dir.h"
#include "text/little_endian.h"
#include "tools/icon_picture.h"
#include "tools/png_file.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using missionfix::icons::IconImage;

struct Case {
    const char* name;
    int side;
    int colours;
    int (*pixel)(int x, int y);
};

// The writer's edges: the smallest picture and palette, a long picture of one colour, pixels
// each unlike its neighbours, rows like the one above, and every palette index of a full one.
constexpr Case kCases[] = {
    {"one-pixel", 1, 1, [](int, int) { return 0; }},
    {"one-colour", 600, 2, [](int, int) { return 1; }},
    {"every-pixel-unlike-its-neighbours", 37, 256, [](int x, int y) { return x * 3 + y * 11; }},
    {"rows-like-the-one-above", 300, 256, [](int x, int y) { return (x * x) / 7 + (y / 5) % 3; }},
    {"every-palette-index", 16, 256, [](int x, int y) { return y * 16 + x; }},
};

IconImage imageOf(const Case& c) {
    IconImage image;
    image.side = c.side;
    for (int i = 0; i < c.colours; ++i) {
        image.palette.push_back({i, (i * 7) % 256, 255 - i});
    }
    for (int y = 0; y < c.side; ++y) {
        for (int x = 0; x < c.side; ++x) {
            image.pixels.push_back(static_cast<std::uint8_t>(c.pixel(x, y) % c.colours));
        }
    }
    return image;
}

std::vector<std::byte> pixelsFile(const IconImage& image) {
    std::vector<std::byte> out(8);
    missionfix::text::putU32le(out.data(), static_cast<std::uint32_t>(image.side));
    missionfix::text::putU32le(out.data() + 4, static_cast<std::uint32_t>(image.palette.size()));
    for (const missionfix::samples::Rgb& colour : image.palette) {
        for (const int channel : {colour.red, colour.green, colour.blue}) {
            out.push_back(static_cast<std::byte>(channel));
        }
    }
    for (const std::uint8_t index : image.pixels) {
        out.push_back(static_cast<std::byte>(index));
    }
    return out;
}

void write(const std::filesystem::path& path, const std::vector<std::byte>& bytes) {
    missionfix::testing::writeFile(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

int usage() {
    std::cerr << "usage: png-cases --cases FOLDER\n"
                 "       png-cases --icon SIDE FILE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.size() == 2 && arguments[0] == "--cases") {
        const std::filesystem::path folder(arguments[1]);
        for (const Case& c : kCases) {
            const IconImage image = imageOf(c);
            write(folder / (std::string(c.name) + ".png"), missionfix::icons::pngFile(image));
            write(folder / (std::string(c.name) + ".pixels"), pixelsFile(image));
        }
        return 0;
    }
    if (arguments.size() == 3 && arguments[0] == "--icon") {
        int side = 0;
        const std::string_view given = arguments[1];
        const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), side);
        if (error != std::errc{} || end != given.data() + given.size() || side < 1) {
            return usage();
        }
        write(arguments[2], pixelsFile(missionfix::icons::drawProgramIcon(side)));
        return 0;
    }
    return usage();
}
