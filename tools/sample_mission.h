// Sample missions for the demo, the tests, the benchmarks and the fuzzing seeds. Builds the
// bytes of a mission in editor or fixed form from parts that a caller can change one at a
// time, so that a malformed mission is the sample with one part broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace missionfix::samples {

enum class MissionForm { editor, fixed };

// 64 palette triples (red, green, blue) and 696 rows of 1920 pixels, top row first.
struct Land {
    std::string palette;
    std::string pixels;
};

// Sky, hills and water. Every row differs from every other and every palette entry has
// distinct red, green and blue, so that swapped rows or channels show.
Land drawLandscape();

// A text chunk body of about `size` bytes with "Turn=100" every 100 bytes.
std::string turnText(std::size_t size);

// A text chunk body as the repair must leave it, worked out on the whole body at once: every
// "Turn=100" that ends before the first zero byte becomes "Turn=99 ".
std::string withTurnLimitsRepaired(std::string_view text);

// Little-endian 32-bit fields in the bytes of a file, as both file formats store them.
std::string u32le(std::uint32_t value);
void writeU32le(std::string& bytes, std::size_t at, std::uint32_t value);
std::uint32_t readU32le(std::string_view bytes, std::size_t at);

struct MissionParts {
    MissionForm form = MissionForm::editor;
    std::string headerStart = "SKMF";         // file header bytes 0 to 3
    std::uint32_t sizeField = 0x0BADF00D;     // deliberately wrong; the program recomputes it
    std::string headerEnd = "MISSION v1.0";   // file header bytes 8 to 19
    std::string guidBody = "{8d3c2a71-5be4}"; // editor form only
    std::string nameBody;                     // fixed form only; 32 bytes when empty
    std::string authBody;                     // fixed form only; 2000 zeros when empty
    std::string passId = "INFO";
    std::string passBody = "players=2;seed=7";
    std::string textId = "TEXT";
    std::string textBody = "[rules]\nTurn=100\nWind=3\n";
    std::string landId; // "TERR" in editor form, "LAND" in fixed form when empty
    Land land = drawLandscape();
    std::string trailing; // bytes after the land chunk
};

// One chunk: id, body length, body.
std::string chunk(std::string_view id, std::string_view body);
// A chunk header whose length is given, for lengths that do not match the body.
std::string chunkHeader(std::string_view id, std::int32_t length);

// The 12 and 4 bytes an editor land chunk carries around its palette; the repair drops them.
inline constexpr std::string_view kEditorLandLead = "LNDHDR012345";
inline constexpr std::string_view kEditorLandGap = "GAP!";

std::string landBody(MissionForm form, const Land& land);

// The land picture that land data must give, written out independently of the program: the
// 54 header bytes as a viewer reads them, black entry 0, the 64 palette triples as blue,
// green, red, 0, black entries up to 255, then the rows bottom row first.
std::string expectedLandPicture(std::string_view palette, std::string_view pixels);
std::string buildMission(const MissionParts& parts);

} // namespace missionfix::samples
