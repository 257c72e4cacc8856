// The exact reads, writes and copies every stream offers (see stream.h).
#include "stream/stream.h"

#include "stream/errors.h"

#include <algorithm>
#include <vector>

namespace missionfix {

void TStream::readBuffer(void* buffer, std::size_t count) {
    auto* bytes = static_cast<std::byte*>(buffer);
    while (count > 0) {
        const std::size_t n = read(bytes, count);
        if (n == 0) {
            throw EReadError();
        }
        bytes += n;
        count -= n;
    }
}

void TStream::writeBuffer(const void* buffer, std::size_t count) {
    const auto* bytes = static_cast<const std::byte*>(buffer);
    while (count > 0) {
        const std::size_t n = write(bytes, count);
        if (n == 0) {
            throw EWriteError();
        }
        bytes += n;
        count -= n;
    }
}

void TStream::copyFrom(TStream& source, std::int64_t count) {
    std::vector<std::byte> piece(
        static_cast<std::size_t>(std::clamp<std::int64_t>(count, 0, kCopyPieceSize)));
    while (count > 0) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(count, kCopyPieceSize));
        source.readBuffer(piece.data(), n);
        writeBuffer(piece.data(), n);
        count -= static_cast<std::int64_t>(n);
    }
}

} // namespace missionfix
