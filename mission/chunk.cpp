// Chunk headers read and written (see chunk.h).
#include "mission/chunk.h"

#include "stream/errors.h"
#include "text/little_endian.h"

#include <cstring>

namespace missionfix {

ChunkHeader readChunkHeader(TStream& in) {
    std::array<std::byte, kChunkHeaderSize> bytes{};
    in.readBuffer(bytes.data(), bytes.size());
    ChunkHeader header;
    std::memcpy(header.id.data(), bytes.data(), kChunkIdSize);
    header.length = text::getI32le(bytes.data() + kChunkIdSize);
    if (header.length < 0) {
        throw EReadError();
    }
    return header;
}

void writeChunkHeader(TStream& out, const ChunkHeader& header) {
    std::array<std::byte, kChunkHeaderSize> bytes{};
    std::memcpy(bytes.data(), header.id.data(), kChunkIdSize);  // 0: id
    text::putI32le(bytes.data() + kChunkIdSize, header.length); // 4: body length
    out.writeBuffer(bytes);
}

} // namespace missionfix
