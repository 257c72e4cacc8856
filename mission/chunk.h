// The chunked mission layout.
//
// A mission file is a 20-byte file header followed directly by chunks, each an 8-byte header
// (a four-character id and a signed 32-bit body length) and its body:
//
//   editor form                        fixed form
//   "GUID"  any length                 "NAME"  32 bytes: mission name, zero-filled
//                                      "AUTH"  2000 zero bytes
//   pass-through chunk, any id         the same
//   text chunk, any id                 the same
//   land chunk, id not "LAND"          "LAND"  1336512 bytes: palette, pixels
//     12 bytes, palette, 4 bytes, pixels
//
// Only the first and last chunk ids are ever tested; every other byte is carried over or
// dropped whole, never parsed. A file whose first chunk is not "GUID" is already in fixed form.
#pragma once

#include "stream/stream.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace missionfix {

// File header: 4 bytes carried over, the size field (file length less 8), 12 bytes carried over.
constexpr std::size_t kFileHeaderSize = 20;
constexpr std::int64_t kSizeFieldOffset = 4;
constexpr std::int64_t kSizeFieldBias = 8;

// Chunk header: id, then length.
constexpr std::size_t kChunkIdSize = 4;
constexpr std::size_t kChunkHeaderSize = kChunkIdSize + 4;

using ChunkId = std::array<char, kChunkIdSize>;

constexpr ChunkId chunkId(std::string_view text) {
    return ChunkId{text[0], text[1], text[2], text[3]};
}

constexpr ChunkId kGuidId = chunkId("GUID");
constexpr ChunkId kNameId = chunkId("NAME");
constexpr ChunkId kAuthId = chunkId("AUTH");
constexpr ChunkId kLandId = chunkId("LAND");

constexpr std::size_t kNameBodySize = 32;
constexpr std::size_t kAuthBodySize = 2000;

// Land data, the same in both forms: a palette of 64 red-green-blue triples, then 696 rows of
// 1920 one-byte pixels, top row first.
constexpr std::size_t kLandPaletteEntries = 64;
constexpr std::size_t kLandPaletteSize = kLandPaletteEntries * 3;
constexpr std::size_t kLandWidth = 1920;
constexpr std::size_t kLandHeight = 696;
constexpr std::size_t kLandPixelsSize = kLandWidth * kLandHeight;
constexpr std::size_t kFixedLandBodySize = kLandPaletteSize + kLandPixelsSize;

// Editor land body: 12 bytes dropped, palette, 4 bytes dropped, pixels.
constexpr std::size_t kEditorLandLeadSize = 12;
constexpr std::size_t kEditorLandGapSize = 4;
constexpr std::size_t kEditorLandBodySize =
    kEditorLandLeadSize + kLandPaletteSize + kEditorLandGapSize + kLandPixelsSize;
constexpr std::int32_t kLandLengthShrink =
    static_cast<std::int32_t>(kEditorLandBodySize - kFixedLandBodySize);

static_assert(kFixedLandBodySize == 1336512);
static_assert(kEditorLandBodySize == 1336528);
static_assert(kLandLengthShrink == 16);

struct ChunkHeader {
    ChunkId id{};
    std::int32_t length = 0;
};

// Reads a chunk header; a negative length is outside the layout and read as a short read
// (EReadError), so no chunk can move the input backwards.
ChunkHeader readChunkHeader(TStream& in);
void writeChunkHeader(TStream& out, const ChunkHeader& header);

} // namespace missionfix
