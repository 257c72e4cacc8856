#include "tools/random_mission.h"

#include "mission/chunk.h"
#include "tools/sample_mission.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace missionfix::samples {

namespace {

// splitmix64: small, fast, and the same sequence on every machine and compiler.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A number from 0 to count - 1.
    std::size_t below(std::size_t count) { return static_cast<std::size_t>(next() % count); }
    // True in `percent` of the calls.
    bool chance(unsigned percent) { return below(100) < percent; }
    char byte() { return static_cast<char>(next() & 0xFFu); }

    std::string bytes(std::size_t count) {
        std::string out(count, '\0');
        for (char& c : out) {
            c = byte();
        }
        return out;
    }

  private:
    std::uint64_t state_;
};

std::string randomId(Random& random) {
    static constexpr std::string_view kLetters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string id;
    for (std::size_t i = 0; i < kChunkIdSize; ++i) {
        id += kLetters[random.below(kLetters.size())];
    }
    return id;
}

// Text made of the pieces the repair looks at and the pieces that nearly match them.
std::string randomText(Random& random) {
    static constexpr std::array<std::string_view, 9> kPieces = {
        "Turn=100", "Turn=10", "Turn=1000", "urn=100", "TURN=100", "Turn=", "\n", "Wind=3", " "};
    const std::size_t length = random.chance(15)   ? TStream::kCopyPieceSize + random.below(3000)
                               : random.chance(30) ? random.below(5000)
                                                   : random.below(300);
    std::string text;
    while (text.size() < length) {
        if (random.chance(60)) {
            text += kPieces[random.below(kPieces.size())];
        } else if (random.chance(3)) {
            text += '\0'; // everything after it is left as it is
        } else {
            text += static_cast<char>('a' + random.below(26));
        }
    }
    text.resize(length);
    // A "Turn=100" that the piece boundary splits after 0 to 8 of its bytes.
    if (text.size() >= TStream::kCopyPieceSize + 8 && random.chance(50)) {
        text.replace(TStream::kCopyPieceSize - random.below(9), 8, "Turn=100");
    }
    return text;
}

Land randomLand(Random& random) {
    Land land = random.chance(50) ? drawLandscape() : Land{};
    land.palette = random.bytes(kLandPaletteSize);
    if (land.pixels.empty()) {
        land.pixels = random.bytes(kLandPixelsSize);
    }
    return land;
}

MissionParts randomParts(Random& random) {
    MissionParts parts;
    parts.form = random.chance(70) ? MissionForm::editor : MissionForm::fixed;
    parts.sizeField = static_cast<std::uint32_t>(random.next());
    parts.headerStart = random.bytes(4);
    parts.headerEnd = random.bytes(12);
    parts.guidBody = random.bytes(random.below(80));
    parts.nameBody = random.bytes(kNameBodySize);
    parts.authBody = random.chance(50) ? std::string() : random.bytes(kAuthBodySize);
    parts.passId = randomId(random);
    parts.passBody = random.bytes(random.below(600));
    parts.textId = randomId(random);
    parts.textBody = randomText(random);
    // An editor file whose land chunk is already a "LAND" chunk, or a fixed one whose land
    // chunk is not: each then takes the other form's land layout.
    if (random.chance(10)) {
        parts.landId = parts.form == MissionForm::editor ? "LAND" : randomId(random);
    }
    parts.land = randomLand(random);
    parts.trailing = random.chance(30) ? random.bytes(random.below(3000)) : std::string();
    return parts;
}

// Where the chunk lengths of a well-formed mission lie, walking the chunks.
std::vector<std::size_t> chunkLengthOffsets(const std::string& mission) {
    std::vector<std::size_t> offsets;
    for (std::size_t at = kFileHeaderSize; at + kChunkHeaderSize <= mission.size();) {
        offsets.push_back(at + kChunkIdSize);
        at += kChunkHeaderSize + readU32le(mission, at + kChunkIdSize);
    }
    return offsets;
}

void breakMission(Random& random, std::string& mission) {
    switch (random.below(3)) {
    case 0: // cut short anywhere
        mission.resize(random.below(mission.size()));
        break;
    case 1: { // a chunk length gone wrong: a little off, negative, or huge
        const std::vector<std::size_t> offsets = chunkLengthOffsets(mission);
        const std::size_t at = offsets[random.below(offsets.size())];
        const auto nearBy = static_cast<std::uint32_t>(random.below(41)) - 20u;
        const std::array<std::uint32_t, 4> lengths = {readU32le(mission, at) + nearBy, 0x80000000u,
                                                      0x7FFFFFFFu,
                                                      static_cast<std::uint32_t>(random.next())};
        writeU32le(mission, at, lengths[random.below(lengths.size())]);
        break;
    }
    default: // bytes changed among the headers
        for (std::size_t n = 1 + random.below(8); n > 0; --n) {
            mission[random.below(std::min<std::size_t>(mission.size(), 3000))] = random.byte();
        }
        break;
    }
}

} // namespace

std::string randomMission(std::uint64_t seed) {
    Random random(seed);
    std::string mission = buildMission(randomParts(random));
    if (random.chance(30)) {
        breakMission(random, mission);
    }
    return mission;
}

} // namespace missionfix::samples
