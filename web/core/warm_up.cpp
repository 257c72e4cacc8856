// The worker's warm-up (see warm_up.h).
#include "web/core/warm_up.h"

#include "mission/chunk.h"
#include "web/core/page_streams.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace missionfix::web {

namespace {

// A mission's bytes in memory, as the page's worker would read them.
class MemorySource final : public MissionSource {
  public:
    explicit MemorySource(std::vector<std::byte> bytes) : bytes_(std::move(bytes)) {}

    // Nothing to start, as the bytes are already in memory; take keeps its own place in next_, so
    // slot and offset can be ignored as long as pieces are taken in file order.
    void ask(unsigned, std::int64_t, std::size_t) override {}
    // The pieces are taken in the order asked, end to end.
    std::optional<std::size_t> take(unsigned, std::span<std::byte> into) override {
        const std::size_t at = std::min(next_, bytes_.size());
        // Short on the last piece and 0 once the bytes run out, which tells the reader that the
        // mission ended.
        const std::size_t n = std::min(into.size(), bytes_.size() - at);
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at), n, into.begin());
        next_ = at + n;
        return n;
    }

  private:
    std::vector<std::byte> bytes_;
    std::size_t next_ = 0;
};

// An output kept as a whole in memory, or dropped.
class MemorySink final : public OutputSink {
  public:
    bool write(std::int64_t position, std::span<const std::span<const std::byte>> parts) override {
        auto at = static_cast<std::size_t>(position);
        for (const std::span<const std::byte> part : parts) {
            // Pieces need not come in order: an output's first piece comes last, at close, so a
            // write at 4 MiB may precede the one at 0. Growing leaves zeros in the gap, which the
            // later write fills.
            if (bytes.size() < at + part.size()) {
                bytes.resize(at + part.size());
            }
            std::copy(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
            at += part.size();
        }
        return true;
    }

    std::vector<std::byte> bytes;
};

} // namespace

std::vector<std::byte> warmUpMission() {
    MemorySink sink;
    HandOverStream out(sink, kShape.outputs);
    const std::array<std::byte, kFileHeaderSize> header{};
    out.writeBuffer(header);
    for (const ChunkId& id : {kGuidId, chunkId("INFO"), chunkId("TEXT")}) {
        writeChunkHeader(out, {id, 0});
    }
    writeChunkHeader(out, {chunkId("TERR"), static_cast<std::int32_t>(kEditorLandBodySize)});
    // Only the land's last byte is written: for a body of N bytes, a seek of N - 1 and one byte
    // make N, and the stream leaves zeros between.
    out.seek(static_cast<std::int64_t>(kEditorLandBodySize) - 1, SeekOrigin::current);
    out.writeBuffer(std::array<std::byte, 1>{});
    // The stream holds its first piece until close, so the sink's bytes are complete only after
    // it.
    out.close();
    return std::move(sink.bytes);
}

MissionResult warmUp(const text::CodePage& codePage) {
    std::vector<std::byte> mission = warmUpMission();
    // Taken before the move below, which empties the vector.
    const auto size = static_cast<std::int64_t>(mission.size());
    MemorySource source(std::move(mission));
    ReadAheadStream in(source, size, kShape.reading);
    MemorySink repairedSink, pictureSink;
    HandOverStream repaired(repairedSink, kShape.outputs), picture(pictureSink, kShape.outputs);
    return runMission(in, "warm-up", repaired, picture, codePage);
}

} // namespace missionfix::web
