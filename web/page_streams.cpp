// The page's streams over the worker (see page_streams.h). The worker's side is
// Module.missionfixStreams in web/worker.js.
#include "web/page_streams.h"

#include "stream/errors.h"

#include <emscripten/emscripten.h>

#include <algorithm>

namespace {

// Copies up to count bytes of the mission's piece held into the core's memory at `at` (or
// skips them, for a null `at`); answers how many, 0 when no piece is held.
EM_JS(std::size_t, missionfix_take_mission, (std::byte * at, std::size_t count), {
    const streams = Module['missionfixStreams'];
    return at ? streams.readMission(HEAPU8.subarray(at, at + count)) : streams.skipMission(count);
});

// Waits for the mission's next piece: 1 once it is held, 0 when the page failed the read or
// has nothing more. The only call that suspends the core (Asyncify); a rejection here would
// leave the core suspended for ever, so any failure is a failed read.
EM_ASYNC_JS(int, missionfix_next_mission_piece, (), {
    try {
        return (await Module['missionfixStreams'].nextMissionPiece()) ? 1 : 0;
    } catch (error) {
        return 0;
    }
});

// Writes count bytes of the core's memory at `at` into the output at position; answers count,
// or 0 when the worker cannot hold them (the core's "Stream write error").
EM_JS(std::size_t, missionfix_write_output,
      (int output, const std::byte* at, std::size_t count, double position), {
          return Module['missionfixStreams'].writeOutput(output, HEAPU8.subarray(at, at + count),
                                                         position);
      });

// Reads up to count bytes of the output at position into the core's memory at `at`; answers
// how many, fewer at the end or before what the worker has handed over.
EM_JS(std::size_t, missionfix_read_output,
      (int output, std::byte* at, std::size_t count, double position), {
          return Module['missionfixStreams'].readOutput(output, HEAPU8.subarray(at, at + count),
                                                        position);
      });

// The target of a seek, from the stream's position and size.
std::int64_t seekTarget(std::int64_t offset, missionfix::SeekOrigin origin, std::int64_t position,
                        std::int64_t size) {
    switch (origin) {
    case missionfix::SeekOrigin::beginning:
        return offset;
    case missionfix::SeekOrigin::current:
        return position + offset;
    case missionfix::SeekOrigin::end:
        break;
    }
    return size + offset;
}

} // namespace

namespace missionfix::web {

std::size_t PageMissionStream::take(std::byte* buffer, std::size_t count) {
    const std::int64_t left = std::max<std::int64_t>(0, size_ - position_);
    count =
        static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), left));
    std::size_t moved = 0;
    while (moved < count) {
        const std::size_t n =
            missionfix_take_mission(buffer != nullptr ? buffer + moved : nullptr, count - moved);
        if (n == 0 && missionfix_next_mission_piece() == 0) {
            break;
        }
        moved += n;
    }
    position_ += static_cast<std::int64_t>(moved);
    return moved;
}

std::size_t PageMissionStream::read(void* buffer, std::size_t count) {
    return take(static_cast<std::byte*>(buffer), count);
}

std::size_t PageMissionStream::write(const void*, std::size_t) {
    return 0;
}

std::int64_t PageMissionStream::seek(std::int64_t offset, SeekOrigin origin) {
    const std::int64_t target = seekTarget(offset, origin, position_, size_);
    if (target < 0) {
        return position_;
    }
    if (target < position_) {
        throw EReadError();
    }
    // Forward: the bytes between are read and dropped, up to the end; a target past the end
    // is kept as the position, as a file's is.
    const auto skipped =
        static_cast<std::size_t>(std::max<std::int64_t>(0, std::min(target, size_) - position_));
    if (take(nullptr, skipped) != skipped) {
        throw EReadError();
    }
    position_ = target;
    return position_;
}

std::size_t PageOutputStream::read(void* buffer, std::size_t count) {
    const std::size_t moved =
        missionfix_read_output(static_cast<int>(output_), static_cast<std::byte*>(buffer), count,
                               static_cast<double>(position_));
    position_ += static_cast<std::int64_t>(moved);
    return moved;
}

std::size_t PageOutputStream::write(const void* buffer, std::size_t count) {
    const std::size_t moved =
        missionfix_write_output(static_cast<int>(output_), static_cast<const std::byte*>(buffer),
                                count, static_cast<double>(position_));
    position_ += static_cast<std::int64_t>(moved);
    size_ = std::max(size_, position_);
    return moved;
}

std::int64_t PageOutputStream::seek(std::int64_t offset, SeekOrigin origin) {
    const std::int64_t target = seekTarget(offset, origin, position_, size_);
    if (target >= 0) {
        position_ = target;
    }
    return position_;
}

} // namespace missionfix::web
