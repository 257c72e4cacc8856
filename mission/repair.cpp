// The repair pass, step by step:
//   file header          copied, its size field recomputed at the end
//   "GUID" chunk         replaced by "NAME" (the mission name) and "AUTH" (zeros)
//   pass-through chunk   copied
//   text chunk           copied with every "Turn=100" turned into "Turn=99 "
//   land chunk           an editor land chunk becomes a "LAND" chunk; "LAND" is copied
// Anything after the land chunk is left out. Every body, the text chunk's included, streams
// through in pieces of at most 61440 bytes, so the memory a run needs is the same whatever
// the mission.
#include "mission/repair.h"

#include "io/errors.h"
#include "io/little_endian.h"
#include "io/os.h"
#include "io/stream.h"
#include "io/text.h"
#include "mission/chunk.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace missionfix {

namespace {

constexpr std::string_view kTurnPattern = "Turn=100";
constexpr std::string_view kTurnReplacement = "99 ";
constexpr std::size_t kTurnReplacementOffset = 5;
static_assert(kTurnReplacementOffset + kTurnReplacement.size() == kTurnPattern.size());

void copyChunk(TStream& in, TStream& out, const ChunkHeader& header) {
    writeChunkHeader(out, header);
    out.copyFrom(in, header.length);
}

void copyNextChunk(TStream& in, TStream& out) {
    copyChunk(in, out, readChunkHeader(in));
}

void writeZeros(TStream& out, std::size_t count) {
    const std::array<std::byte, kAuthBodySize> zeros{};
    while (count > 0) {
        const std::size_t n = std::min(count, zeros.size());
        out.writeBuffer(zeros.data(), n);
        count -= n;
    }
}

// The game reads the name as 8-bit text in the ANSI code page, as the editor wrote it, so the
// name goes into the chunk in that code page and is cut at 32 bytes, not characters.
void writeNameChunk(TStream& out, std::string_view missionName) {
    writeChunkHeader(out, {kNameId, static_cast<std::int32_t>(kNameBodySize)});
    const std::string name = os::toAnsiCodePage(missionName);
    std::array<char, kNameBodySize> body{};
    std::copy_n(name.begin(), std::min(name.size(), body.size()), body.begin());
    out.writeBuffer(body.data(), body.size());
}

void writeAuthChunk(TStream& out) {
    writeChunkHeader(out, {kAuthId, static_cast<std::int32_t>(kAuthBodySize)});
    writeZeros(out, kAuthBodySize);
}

// The editor's "GUID" chunk gives way to "NAME" and "AUTH"; a file that starts otherwise is
// already fixed and keeps its first two chunks.
void convertLeadingChunks(TStream& in, TStream& out, std::string_view missionName) {
    const ChunkHeader first = readChunkHeader(in);
    if (first.id == kGuidId) {
        in.seek(first.length, os::SeekOrigin::current);
        writeNameChunk(out, missionName);
        writeAuthChunk(out);
    } else {
        copyChunk(in, out, first);
        copyNextChunk(in, out);
    }
}

// The text body is a zero-terminated string: "Turn=100" is replaced up to its first zero byte
// and never after it. The body streams through in pieces; a piece that ends with the start of
// the pattern keeps those bytes back and sends them ahead of the next piece, so that a match
// across a piece boundary is found whole. The pattern cannot overlap itself, and the bytes it
// becomes ("99 ") are not in it, so each match is found once: the result is that of one scan
// over the whole body.
class TurnLimitScan {
  public:
    // Replaces the matches that lie wholly in text; returns how many of its last bytes must be
    // held back, as the start of a match that the next piece may finish.
    std::size_t repair(char* text, std::size_t length) {
        if (zeroSeen_) {
            return 0;
        }
        const char* zero = static_cast<const char*>(std::memchr(text, 0, length));
        zeroSeen_ = zero != nullptr;
        const std::string_view scanned(text, zero ? static_cast<std::size_t>(zero - text) : length);
        for (std::size_t at = scanned.find(kTurnPattern); at != std::string_view::npos;
             at = scanned.find(kTurnPattern, at + kTurnPattern.size())) {
            std::copy(kTurnReplacement.begin(), kTurnReplacement.end(),
                      text + at + kTurnReplacementOffset);
        }
        return zeroSeen_ ? 0 : patternStartAtEnd(scanned);
    }

  private:
    // The length of the longest end of text that is a beginning of the pattern, short of a
    // whole pattern.
    static std::size_t patternStartAtEnd(std::string_view text) {
        for (std::size_t held = kTurnPattern.size() - 1; held > 0; --held) {
            if (text.ends_with(kTurnPattern.substr(0, held))) {
                return held;
            }
        }
        return 0;
    }

    bool zeroSeen_ = false;
};

constexpr std::size_t kMostHeldBack = kTurnPattern.size() - 1;

// Reads the body in pieces as copyFrom does, and writes each piece less what the scan holds
// back. A piece whose read falls short is not written, nor are the bytes held back for it.
void convertTextBody(TStream& in, TStream& out, std::int64_t length) {
    std::vector<char> buffer(kMostHeldBack + static_cast<std::size_t>(std::min<std::int64_t>(
                                                 length, TStream::kCopyPieceSize)));
    TurnLimitScan scan;
    std::size_t held = 0;
    while (length > 0) {
        const auto n =
            static_cast<std::size_t>(std::min<std::int64_t>(length, TStream::kCopyPieceSize));
        in.readBuffer(buffer.data() + held, n);
        length -= static_cast<std::int64_t>(n);
        const std::size_t filled = held + n;
        held = scan.repair(buffer.data(), filled);
        if (length == 0) {
            held = 0; // the body ends here: no match can finish later
        }
        out.writeBuffer(buffer.data(), filled - held);
        std::copy(buffer.data() + filled - held, buffer.data() + filled, buffer.data());
    }
}

void convertTextChunk(TStream& in, TStream& out) {
    const ChunkHeader header = readChunkHeader(in);
    writeChunkHeader(out, header);
    // A length that runs past the end of the input could never be read: none of its body is
    // written.
    if (header.length > in.remaining()) {
        throw EReadError();
    }
    convertTextBody(in, out, header.length);
}

void convertLandChunk(TStream& in, TStream& out) {
    const ChunkHeader header = readChunkHeader(in);
    if (header.id == kLandId) {
        copyChunk(in, out, header);
        return;
    }
    in.seek(kEditorLandLeadSize, os::SeekOrigin::current);
    writeChunkHeader(out, {kLandId, header.length - kLandLengthShrink});
    out.copyFrom(in, kLandPaletteSize);
    std::array<std::byte, kEditorLandGapSize> gap{};
    in.readBuffer(gap.data(), gap.size());
    out.copyFrom(in, kLandPixelsSize);
}

void writeSizeField(TStream& out) {
    const std::int64_t size = out.size();
    std::array<std::byte, 4> field{};
    putU32le(field.data(), static_cast<std::uint32_t>(size - kSizeFieldBias));
    out.seek(kSizeFieldOffset, os::SeekOrigin::beginning);
    out.writeBuffer(field);
}

} // namespace

std::string missionNameOf(std::string_view inputPath) {
    // Every delimiter is ASCII, which no byte of a longer character is: neither a UTF-8
    // sequence nor a double-byte character in the ANSI code page, whose second byte may well
    // be a backslash there ("表" is 95 5C in code page 932).
    const std::size_t lastDelimiter = inputPath.find_last_of(".\\/:");
    if (lastDelimiter != std::string_view::npos && inputPath[lastDelimiter] == '.') {
        return std::string(inputPath.substr(0, lastDelimiter));
    }
    return std::string(inputPath);
}

std::string repairedCopyPathOf(std::string_view inputPath) {
    constexpr std::size_t kTailLength = 2;
    // A name the ANSI code page can hold ends as it always has: in the code page's last two
    // bytes, so that a double-byte character counts as two (地図 gives 地図._図). Any other name
    // ends in its last two characters.
    if (const std::optional<std::string> bytes = os::toAnsiCodePageExactly(inputPath)) {
        const std::string_view path(*bytes);
        const std::size_t tail = std::min(path.size(), kTailLength);
        return os::fromAnsiCodePage(std::string(path) + "._" +
                                    std::string(path.substr(path.size() - tail)));
    }
    return std::string(inputPath) + "._" +
           std::string(text::lastCharacters(inputPath, kTailLength));
}

std::string repairMission(const std::string& inputPath) {
    TFileStream input(inputPath, FileMode::openRead);
    const std::string missionName = missionNameOf(inputPath);
    const std::string repairedPath = repairedCopyPathOf(inputPath);
    const os::FileId inputId = input.fileId();
    TFileStream repaired(repairedPath, FileMode::create, {&inputId, 1});

    repaired.copyFrom(input, kFileHeaderSize);
    convertLeadingChunks(input, repaired, missionName);
    copyNextChunk(input, repaired); // the pass-through chunk
    convertTextChunk(input, repaired);
    convertLandChunk(input, repaired);
    writeSizeField(repaired);

    repaired.close();
    return repairedPath;
}

} // namespace missionfix
