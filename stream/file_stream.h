// Streams over open files. The files the program reads and writes are reached only through
// these; the door to the system beneath them (platform/) stays out of sight of the layers
// above. The file errors they raise carry the system's text for the door's code (errors.h).
#pragma once

#include "stream/stream.h"

#include <memory>
#include <string>

namespace missionfix {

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
    void close() override;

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
