// File streams, and the system door's answers turned into the program's errors (see
// file_stream.h).
#include "stream/file_stream.h"

#include "platform/file_id.h"
#include "platform/system.h"
#include "stream/errors.h"
#include "stream/system_handle.h"

#include <algorithm>
#include <vector>

namespace missionfix {

namespace {

// A failed read or write moves nothing: readBuffer and writeBuffer make it their error.
std::size_t movedBy(const platform::Result<std::size_t>& transfer) {
    return transfer.failed() ? 0 : transfer.value();
}

platform::SeekBase seekBaseOf(SeekOrigin origin) {
    switch (origin) {
    case SeekOrigin::beginning:
        return platform::SeekBase::start;
    case SeekOrigin::current:
        return platform::SeekBase::current;
    case SeekOrigin::end:
        break;
    }
    return platform::SeekBase::end;
}

} // namespace

THandleStream::THandleStream(std::unique_ptr<SystemHandle> handle, StreamUse use)
    : handle_(std::move(handle)), use_(use) {}

THandleStream::~THandleStream() {
    if (open_) {
        (void)platform::close(handle_->handle);
    }
}

void THandleStream::close() {
    if (open_) {
        open_ = false;
        if (platform::close(handle_->handle).failed()) {
            throw EWriteError();
        }
    }
}

std::size_t THandleStream::read(void* buffer, std::size_t count) {
    return movedBy(platform::readSome(handle_->handle, buffer, count));
}

std::size_t THandleStream::write(const void* buffer, std::size_t count) {
    return movedBy(platform::writeSome(handle_->handle, buffer, count));
}

void THandleStream::fail() const {
    if (use_ == StreamUse::reading) {
        throw EReadError();
    }
    throw EWriteError();
}

std::int64_t THandleStream::systemPosition() const {
    const platform::Result<std::int64_t> position =
        platform::seek(handle_->handle, 0, platform::SeekBase::current);
    if (position.failed()) {
        fail();
    }
    return position.value();
}

std::int64_t THandleStream::seek(std::int64_t offset, SeekOrigin origin) {
    // A target before the start is refused here, and is no error: the position stays where it
    // was. Only a backward move can go there; the system is asked only for the position or the
    // size it counts from, never to make the move.
    if (offset < 0) {
        const std::int64_t from = origin == SeekOrigin::beginning ? 0
                                  : origin == SeekOrigin::current ? systemPosition()
                                                                  : size();
        if (offset < -from) {
            return systemPosition();
        }
    }
    const platform::Result<std::int64_t> moved =
        platform::seek(handle_->handle, offset, seekBaseOf(origin));
    if (moved.failed()) {
        fail();
    }
    return moved.value();
}

std::int64_t THandleStream::size() {
    const platform::Result<std::int64_t> size = platform::sizeOf(handle_->handle);
    if (size.failed()) {
        fail();
    }
    return size.value();
}

struct ProtectedFiles::Ids {
    std::vector<platform::FileId> ids;
};

ProtectedFiles::ProtectedFiles() : ids_(std::make_unique<Ids>()) {}
ProtectedFiles::~ProtectedFiles() = default;
ProtectedFiles::ProtectedFiles(ProtectedFiles&&) noexcept = default;
ProtectedFiles& ProtectedFiles::operator=(ProtectedFiles&&) noexcept = default;

void ProtectedFiles::add(const THandleStream& stream) {
    ids_->ids.push_back(platform::idOf(stream.handle_->handle));
}

void ProtectedFiles::addFileAt(const std::string& path) {
    const platform::Result<platform::FileId> id = platform::idOfPath(path);
    if (!id.failed()) {
        ids_->ids.push_back(id.value());
    }
}

namespace {

// The path as the user's messages show it: in full, or as given when it cannot be named.
std::string shownPath(const std::string& path) {
    const platform::Result<std::string> full = platform::fullPathName(path);
    return full.failed() ? path : full.value();
}

platform::Handle openHandle(const std::string& path, FileMode mode,
                            std::span<const platform::FileId> protectedFiles) {
    if (mode == FileMode::create) {
        const platform::Result<platform::Handle> created =
            platform::createForReadWrite(path, protectedFiles);
        if (created.failed()) {
            throw cannotCreate(shownPath(path), platform::systemErrorText(created.error()));
        }
        return created.value();
    }
    const platform::Result<platform::Handle> opened = platform::openForReading(path);
    if (opened.failed()) {
        throw cannotOpen(shownPath(path), platform::systemErrorText(opened.error()));
    }
    return opened.value();
}

// The holder is made first, so that a file once open always has a stream to close it.
std::unique_ptr<THandleStream::SystemHandle>
openSystemHandle(const std::string& path, FileMode mode,
                 std::span<const platform::FileId> protectedFiles) {
    auto holder = systemHandle(platform::Handle{});
    holder->handle = openHandle(path, mode, protectedFiles);
    return holder;
}

} // namespace

TFileStream::TFileStream(const std::string& path, FileMode mode,
                         const ProtectedFiles& protectedFiles)
    : THandleStream(openSystemHandle(path, mode, protectedFiles.ids_->ids),
                    mode == FileMode::create ? StreamUse::writing : StreamUse::reading) {}

} // namespace missionfix
