// Byte streams over open files, with the few operations the repair pass and the picture
// export rely on: read exactly, write exactly, copy exactly, move the position, size.
// A short read or write is an error (EReadError, EWriteError), never a count to check.
//
// The files the program reads and writes are reached only through these streams; the door
// to the system beneath them (platform/) stays out of sight of the layers above. The file
// errors the streams raise carry the system's text for the door's code (errors.h).
// May include platform/ and text/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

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

    std::int64_t position() { return seek(0, SeekOrigin::current); }
    std::int64_t remaining() { return size() - position(); }

    void readBuffer(void* buffer, std::size_t count);
    void writeBuffer(const void* buffer, std::size_t count);
    void writeBuffer(std::span<const std::byte> bytes) { writeBuffer(bytes.data(), bytes.size()); }

    // Copies count bytes from source's position to this stream's, in pieces of at most
    // kCopyPieceSize. A piece whose read falls short is not written at all.
    void copyFrom(TStream& source, std::int64_t count);
};

// What a stream is for, which decides how a failure to move in it or to tell its size reads:
// as a failed read of the input, or a failed write of an output.
enum class StreamUse { reading, writing };

// A stream over an operating-system handle it owns; the handle is closed with the stream.
class THandleStream : public TStream {
  public:
    // The handle as the system door gives it; stream/system_handle.h makes one.
    struct SystemHandle;

    THandleStream(std::unique_ptr<SystemHandle> handle, StreamUse use);
    ~THandleStream() override;

    // Closes the handle now, so that a failure the system reports only at close becomes a
    // write error; the destructor closes a stream left open by an error.
    void close();

    // A failed call moves nothing.
    std::size_t read(void* buffer, std::size_t count) override;
    std::size_t write(const void* buffer, std::size_t count) override;
    // A failure is EReadError for a stream read from, EWriteError for one written to.
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override;

  private:
    friend class ProtectedFiles;

    [[noreturn]] void fail() const;
    std::int64_t systemPosition() const;

    std::unique_ptr<SystemHandle> handle_;
    StreamUse use_;
    bool open_ = true;
};

// The files that a new output must not turn out to be (the mission, reached through a link or
// another name, say), told apart by what the system knows them as rather than by their names.
// A file the system cannot tell apart from others (some network drives) protects nothing:
// it must not make every output look like the mission.
class ProtectedFiles {
  public:
    ProtectedFiles();
    ~ProtectedFiles();
    ProtectedFiles(ProtectedFiles&&) noexcept;
    ProtectedFiles& operator=(ProtectedFiles&&) noexcept;

    // The file an open stream reads or writes.
    void add(const THandleStream& stream);
    // The file a path reaches, without opening it; nothing when none can be reached there.
    void addFileAt(const std::string& path);

  private:
    friend class TFileStream;
    struct Ids;
    std::unique_ptr<Ids> ids_;
};

enum class FileMode {
    openRead, // an existing file, read only
    create,   // a new or emptied file, read and write
};

class TFileStream : public THandleStream {
  public:
    // Throws EFOpenError or EFCreateError. With FileMode::create, the new file must not be
    // one of protectedFiles; anything but a file on a disk is refused either way.
    TFileStream(const std::string& path, FileMode mode, const ProtectedFiles& protectedFiles = {});
};

} // namespace missionfix
