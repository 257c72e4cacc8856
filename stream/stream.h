// Byte streams, with the few operations the repair pass and the picture export rely on: read
// exactly, write exactly, copy exactly, move the position, size. A short read or write is an
// error (EReadError, EWriteError), never a count to check.
//
// The repair pass and the picture export work on these streams alone, whatever lies behind
// them: files (file_stream.h) in the program, the browser's File and memory in the page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace missionfix {

enum class SeekOrigin { beginning, current, end };

class TStream {
  public:
    // Largest piece copyFrom moves through memory at once.
    static constexpr std::size_t kCopyPieceSize = 61440;

    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream() = default;

    // One attempt each; return how many bytes were moved.
    virtual std::size_t read(void* buffer, std::size_t count) = 0;
    virtual std::size_t write(const void* buffer, std::size_t count) = 0;
    // Moves the position and returns it. A target before the start of the stream is refused
    // without an error and leaves the position where it was; past the end is allowed. A move
    // the system fails is an error, never a wrong position.
    virtual std::int64_t seek(std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t size() = 0;
    // Ends the writing of a stream once everything is written: what it still holds goes where
    // the stream writes to, and a failure there is an EWriteError. Most streams hold nothing.
    virtual void close() {}

    std::int64_t position() { return seek(0, SeekOrigin::current); }
    std::int64_t remaining() { return size() - position(); }

    void readBuffer(void* buffer, std::size_t count);
    void writeBuffer(const void* buffer, std::size_t count);
    void writeBuffer(std::span<const std::byte> bytes) { writeBuffer(bytes.data(), bytes.size()); }

    // Copies count bytes from source's position to this stream's, in pieces of at most
    // kCopyPieceSize. A piece whose read falls short is not written at all.
    void copyFrom(TStream& source, std::int64_t count);
};

} // namespace missionfix
