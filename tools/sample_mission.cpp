// Sample missions and the files the program must make of them (see sample_mission.h).
#include "tools/sample_mission.h"

#include "mission/chunk.h"
#include "tools/land_palette.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>
#include <vector>

namespace missionfix::samples {

namespace {

// The land palette as the land chunk stores it: red, green, blue for each entry.
std::string landscapePalette() {
    std::string palette;
    for (const Rgb& colour : landColours()) {
        palette += static_cast<char>(colour.red);
        palette += static_cast<char>(colour.green);
        palette += static_cast<char>(colour.blue);
    }
    return palette;
}

// A cheap, fixed hash of a pixel position: texture that makes every row unique.
unsigned noise(unsigned x, unsigned y) {
    unsigned h = x * 73856093u ^ y * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    return h ^ (h >> 15);
}

// The skyline of one column: the rows where the mountain and the hill begin. Worked out once
// per column rather than per pixel, since the sine is slow where floating point is emulated
// (the i686 build under qemu).
struct Skyline {
    int mountain;
    int hill;
};

Skyline skylineAt(int x) {
    const double fx = x;
    return {260 + static_cast<int>(110 * std::fabs(std::sin(fx / 310.0)) *
                                   (0.6 + 0.4 * std::sin(fx / 97.0))),
            360 + static_cast<int>(40 * std::sin(fx / 170.0) + 25 * std::sin(fx / 61.0 + 1))};
}

// Whether the water ripples at a pixel: where sin(x / 13 + 0.7 y) passes 0.85. The sine is
// worked out only where the angle, reduced to one turn, lies near the arc on which the sine can
// pass 0.85 (from asin(0.85), about 1.016, to pi less that, about 2.126): elsewhere it cannot,
// and the answer is the same without it. Most water pixels lie elsewhere, and the sine is slow
// where floating point is emulated (the i686 build under qemu), where the tests paint the
// landscape in every test's process.
bool ripplesAt(double fx, int y) {
    constexpr double kTurn = 2 * std::numbers::pi;
    // Wider than the arc by far more than the rounding of the reduction, at angles below 700.
    constexpr double kArcStart = 1.0, kArcEnd = 2.15;
    const double angle = fx / 13.0 + y * 0.7;
    const double inTurn = angle - kTurn * std::floor(angle / kTurn);
    if (inTurn < kArcStart || inTurn > kArcEnd) {
        return false;
    }
    return std::sin(angle) > 0.85;
}

int landscapeIndexAt(int x, int y, Skyline skyline) {
    constexpr int kHorizon = 450;
    constexpr int kHeight = static_cast<int>(kLandHeight);
    const double fx = x;
    const auto [mountain, hill] = skyline;
    const int dither = noise(static_cast<unsigned>(x), static_cast<unsigned>(y)) % 11 == 0 ? 1 : 0;

    if (y >= kHorizon) {
        if (x < 260 + (y - kHorizon)) {
            return shade(kSand, (y - kHorizon) / 70 + dither);
        }
        const int depth = (y - kHorizon) * kWater.count / (kHeight - kHorizon);
        const int ripple = ripplesAt(fx, y) ? 2 : 0;
        return shade(kWater, kWater.count - 1 - depth + ripple - dither);
    }
    if (y >= hill) {
        return shade(kHill, kHill.count - 1 - (y - hill) / 6 + dither);
    }
    if (y >= mountain) {
        if (y < mountain + 18) {
            return shade(kSnow, (y - mountain) / 5);
        }
        return shade(kHill, (y - mountain) / 12 - dither);
    }
    const int sunDx = x - 1500, sunDy = y - 130;
    const int sunDistance = static_cast<int>(std::sqrt(sunDx * sunDx + sunDy * sunDy));
    if (sunDistance < 70) {
        return shade(kSun, kSun.count - 1 - sunDistance / 18);
    }
    return shade(kSky, y * kSky.count / kHorizon + dither);
}

Land paintLandscape() {
    Land land;
    land.palette = landscapePalette();
    land.pixels.resize(kLandPixelsSize);
    std::vector<Skyline> skylines;
    for (int x = 0; x < static_cast<int>(kLandWidth); ++x) {
        skylines.push_back(skylineAt(x));
    }
    for (int y = 0; y < static_cast<int>(kLandHeight); ++y) {
        for (int x = 0; x < static_cast<int>(kLandWidth); ++x) {
            land.pixels[static_cast<std::size_t>(y) * kLandWidth + static_cast<std::size_t>(x)] =
                static_cast<char>(landscapeIndexAt(x, y, skylines[static_cast<std::size_t>(x)]) +
                                  1);
        }
    }
    assert(land.palette.size() == kLandPaletteSize);
    return land;
}

} // namespace

Land drawLandscape() {
    static const Land landscape = paintLandscape();
    return landscape;
}

std::string turnText(std::size_t size) {
    std::string text;
    text.reserve(size + 100);
    for (std::size_t line = 0; text.size() < size; ++line) {
        std::string row = "unit" + std::to_string(line) + ":Turn=100;";
        row.resize(99, '.');
        text += row;
        text += '\n';
    }
    text.resize(size);
    return text;
}

std::string withTurnLimitsRepaired(std::string_view text) {
    std::string repaired(text);
    const std::size_t end = std::min(repaired.find('\0'), repaired.size());
    for (std::size_t at = repaired.find("Turn=100"); at != std::string::npos && at + 8 <= end;
         at = repaired.find("Turn=100", at + 8)) {
        repaired.replace(at + 5, 3, "99 ");
    }
    return repaired;
}

std::string u32le(std::uint32_t value) {
    std::string bytes(4, '\0');
    writeU32le(bytes, 0, value);
    return bytes;
}

void writeU32le(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
}

std::uint32_t readU32le(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

std::string chunkHeader(std::string_view id, std::int32_t length) {
    std::string header(id.substr(0, kChunkIdSize));
    header.resize(kChunkIdSize, ' ');
    return header + u32le(static_cast<std::uint32_t>(length));
}

std::string chunk(std::string_view id, std::string_view body) {
    return chunkHeader(id, static_cast<std::int32_t>(body.size())) + std::string(body);
}

std::string landBody(MissionForm form, const Land& land) {
    if (form == MissionForm::fixed) {
        return land.palette + land.pixels;
    }
    return std::string(kEditorLandLead) + land.palette + std::string(kEditorLandGap) + land.pixels;
}

std::string expectedLandPicture(std::string_view palette, std::string_view pixels) {
    static constexpr unsigned char kHeader[54] = {
        'B',  'M',  0x36, 0x68, 0x14, 0x00,       // type, file size 1337398
        0,    0,    0,    0,                      // reserved
        0x36, 0x04, 0,    0,                      // pixels at 1078
        40,   0,    0,    0,                      // information header size
        0x80, 0x07, 0,    0,                      // width 1920
        0xB8, 0x02, 0,    0,                      // height 696, bottom-up
        1,    0,    8,    0,                      // planes, bits per pixel
        0,    0,    0,    0,                      // no compression
        0x00, 0x64, 0x14, 0x00,                   // image size 1336320
        0x12, 0x0B, 0,    0,    0x12, 0x0B, 0, 0, // 2834 pixels per metre both ways
        0,    0,    0,    0,    0,    0,    0, 0, // colours used, important colours
    };
    std::string picture(reinterpret_cast<const char*>(kHeader), sizeof kHeader);
    picture.append(4, '\0');
    for (std::size_t i = 0; i < kLandPaletteEntries; ++i) {
        picture += palette[3 * i + 2];
        picture += palette[3 * i + 1];
        picture += palette[3 * i];
        picture += '\0';
    }
    picture.append(764, '\0');
    for (std::size_t row = kLandHeight; row-- > 0;) {
        picture.append(pixels.substr(row * kLandWidth, kLandWidth));
    }
    return picture;
}

std::string buildMission(const MissionParts& parts) {
    std::string bytes = parts.headerStart.substr(0, 4);
    bytes.resize(4, '\0');
    bytes += u32le(parts.sizeField);
    std::string headerEnd = parts.headerEnd.substr(0, 12);
    headerEnd.resize(12, '\0');
    bytes += headerEnd;

    if (parts.form == MissionForm::editor) {
        bytes += chunk("GUID", parts.guidBody);
    } else {
        bytes += chunk("NAME",
                       parts.nameBody.empty() ? std::string(kNameBodySize, '\0') : parts.nameBody);
        bytes += chunk("AUTH",
                       parts.authBody.empty() ? std::string(kAuthBodySize, '\0') : parts.authBody);
    }
    bytes += chunk(parts.passId, parts.passBody);
    bytes += chunk(parts.textId, parts.textBody);
    const std::string landId = !parts.landId.empty()               ? parts.landId
                               : parts.form == MissionForm::editor ? "TERR"
                                                                   : "LAND";
    bytes += chunk(landId, landBody(parts.form, parts.land));
    bytes += parts.trailing;
    return bytes;
}

} // namespace missionfix::samples
