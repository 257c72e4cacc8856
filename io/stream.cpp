#include "io/stream.h"

#include "io/errors.h"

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

THandleStream::~THandleStream() {
    if (open_) {
        os::close(handle_);
    }
}

void THandleStream::close() {
    if (open_) {
        open_ = false;
        if (!os::close(handle_)) {
            throw EWriteError();
        }
    }
}

std::size_t THandleStream::read(void* buffer, std::size_t count) {
    return os::readSome(handle_, buffer, count);
}

std::size_t THandleStream::write(const void* buffer, std::size_t count) {
    return os::writeSome(handle_, buffer, count);
}

std::int64_t THandleStream::seek(std::int64_t offset, os::SeekOrigin origin) {
    return os::seek(handle_, offset, origin);
}

namespace {

os::Handle openHandle(const std::string& path, FileMode mode,
                      std::span<const os::FileId> protectedFiles) {
    return mode == FileMode::create ? os::createForReadWrite(path, protectedFiles)
                                    : os::openForReading(path);
}

} // namespace

TFileStream::TFileStream(const std::string& path, FileMode mode,
                         std::span<const os::FileId> protectedFiles)
    : THandleStream(openHandle(path, mode, protectedFiles)) {}

} // namespace missionfix
