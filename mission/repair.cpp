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

#include "mission/chunk.h"
#include "mission/text_body.h"
#include "stream/errors.h"
#include "stream/stream.h"
#include "text/little_endian.h"

#include <algorithm>
#include <array>

namespace missionfix {

namespace {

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
void writeNameChunk(TStream& out, std::string_view missionName, const text::CodePage& codePage) {
    writeChunkHeader(out, {kNameId, static_cast<std::int32_t>(kNameBodySize)});
    const std::string name = text::toCodePage(missionName, codePage, kNameBodySize);
    std::array<char, kNameBodySize> body{};
    std::copy(name.begin(), name.end(), body.begin());
    out.writeBuffer(body.data(), body.size());
}

void writeAuthChunk(TStream& out) {
    writeChunkHeader(out, {kAuthId, static_cast<std::int32_t>(kAuthBodySize)});
    writeZeros(out, kAuthBodySize);
}

// The editor's "GUID" chunk gives way to "NAME" and "AUTH"; a file that starts otherwise is
// already fixed and keeps its first two chunks.
void convertLeadingChunks(TStream& in, TStream& out, std::string_view missionName,
                          const text::CodePage& codePage) {
    const ChunkHeader first = readChunkHeader(in);
    if (first.id == kGuidId) {
        in.seek(first.length, SeekOrigin::current);
        writeNameChunk(out, missionName, codePage);
        writeAuthChunk(out);
    } else {
        copyChunk(in, out, first);
        copyNextChunk(in, out);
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
    in.seek(kEditorLandLeadSize, SeekOrigin::current);
    writeChunkHeader(out, {kLandId, header.length - kLandLengthShrink});
    out.copyFrom(in, kLandPaletteSize);
    std::array<std::byte, kEditorLandGapSize> gap{};
    in.readBuffer(gap.data(), gap.size());
    out.copyFrom(in, kLandPixelsSize);
}

void writeSizeField(TStream& out) {
    const std::int64_t size = out.size();
    std::array<std::byte, 4> field{};
    text::putU32le(field.data(), static_cast<std::uint32_t>(size - kSizeFieldBias));
    out.seek(kSizeFieldOffset, SeekOrigin::beginning);
    out.writeBuffer(field);
}

} // namespace

void repairMission(TStream& mission, TStream& repaired, std::string_view missionName,
                   const text::CodePage& codePage) {
    repaired.copyFrom(mission, kFileHeaderSize);
    convertLeadingChunks(mission, repaired, missionName, codePage);
    copyNextChunk(mission, repaired); // the pass-through chunk
    convertTextChunk(mission, repaired);
    convertLandChunk(mission, repaired);
    writeSizeField(repaired);
}

} // namespace missionfix
