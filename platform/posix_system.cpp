// POSIX implementation of the system door (see system.h).
#include "platform/system.h"

#include "platform/conditions.h"

#include "text/system_text.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace missionfix::platform {

namespace {

constexpr int kStandardHandles = 3;
bool standardHandleClosed[kStandardHandles] = {false, false, false};

FileId fileIdFromStat(const struct stat& info) {
    return FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Closes a file that the call opening it gives up on, keeping the code it fails with.
Result<Handle> closeAndFail(int fd, ErrorCode code) {
    ::close(fd);
    return failure<Handle>(code);
}

// Opens without waiting: a FIFO opened for reading would otherwise wait for a writer, for
// ever if none comes. Once open, the file is made blocking again, so that a read waits for
// data as reads of the program's files do; a FIFO without a writer then reads as empty.
Result<Handle> openWithoutWaiting(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return failure<Handle>(errno);
    }
    const int status = fcntl(fd, F_GETFL);
    if (status == -1 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == -1) {
        return closeAndFail(fd, errno);
    }
    return success(fd);
}

// The current folder, or nothing when it cannot be found (it has been removed, say).
std::optional<std::string> currentFolder() {
    std::vector<char> folder(4096);
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) {
            return std::nullopt;
        }
        folder.resize(folder.size() * 2);
    }
    return std::string(folder.data());
}

// One read or write call on a file descriptor, retried when interrupted.
template <typename Transfer> Result<std::size_t> transferOnce(Transfer transfer) {
    ssize_t n;
    do {
        n = transfer();
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        return failure<std::size_t>(errno);
    }
    return success(static_cast<std::size_t>(n));
}

} // namespace

Result<Handle> openForReading(const std::string& path) {
    const Result<Handle> opened = openWithoutWaiting(path, O_RDONLY);
    if (opened.failed()) {
        return opened;
    }
    const int fd = opened.value();
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return closeAndFail(fd, errno);
    }
    // Opening a folder for reading succeeds on POSIX; the program wants a file.
    if (S_ISDIR(info.st_mode)) {
        return closeAndFail(fd, EISDIR);
    }
    // A mission is read by moving about in it (the editor's chunk is skipped by its length, the
    // land is found by its place), which only a file on a disk allows. A FIFO, a socket or a
    // device is refused as the system refuses a seek on a pipe ("Illegal seek"): the text says
    // what such a thing lacks, where "Invalid argument" would say nothing.
    if (!S_ISREG(info.st_mode)) {
        return closeAndFail(fd, codeOf(Condition::notAFileOnADisk));
    }
    return opened;
}

Result<Handle> createForReadWrite(const std::string& path, std::span<const FileId> protectedFiles) {
    // Opened without O_TRUNC so that the file can be checked against the protected ones
    // before a single byte of it is lost. An existing FIFO or device is never waited on.
    const Result<Handle> opened = openWithoutWaiting(path, O_RDWR | O_CREAT, 0666);
    if (opened.failed()) {
        return opened;
    }
    const int fd = opened.value();
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return closeAndFail(fd, errno);
    }
    if (isProtectedFile(fileIdFromStat(info), protectedFiles)) {
        return closeAndFail(fd, codeOf(Condition::fileInUse));
    }
    // An output is a file on a disk, as the mission is: what is written to a FIFO or a device
    // is gone, and the picture could never be made from a repaired copy that is not there.
    if (!S_ISREG(info.st_mode)) {
        return closeAndFail(fd, codeOf(Condition::notAFileOnADisk));
    }
    // A file that is already empty is left alone: emptying it changes nothing, and on ext4 a
    // file emptied and then written is forced to disk when it is closed, which costs a large
    // copy tens of milliseconds.
    const bool empty = info.st_size == 0;
    if (!empty && ftruncate(fd, 0) != 0) {
        return closeAndFail(fd, errno);
    }
    return opened;
}

Status close(Handle handle) {
    if (::close(handle) != 0) {
        return failure<Done>(errno);
    }
    return success();
}

Result<std::size_t> readSome(Handle handle, void* buffer, std::size_t count) {
    return transferOnce([&] { return ::read(handle, buffer, count); });
}

Result<std::size_t> writeSome(Handle handle, const void* buffer, std::size_t count) {
    return transferOnce([&] { return ::write(handle, buffer, count); });
}

Result<std::int64_t> seek(Handle handle, std::int64_t offset, SeekBase base) {
    const int whence = base == SeekBase::start     ? SEEK_SET
                       : base == SeekBase::current ? SEEK_CUR
                                                   : SEEK_END;
    const off_t position = ::lseek(handle, static_cast<off_t>(offset), whence);
    if (position < 0) {
        return failure<std::int64_t>(errno);
    }
    return success<std::int64_t>(position);
}

Result<std::int64_t> sizeOf(Handle handle) {
    struct stat info {};
    if (fstat(handle, &info) != 0) {
        return failure<std::int64_t>(errno);
    }
    return success(static_cast<std::int64_t>(info.st_size));
}

FileId idOf(Handle handle) {
    struct stat info {};
    if (fstat(handle, &info) != 0) {
        return FileId{};
    }
    return fileIdFromStat(info);
}

Result<FileId> idOfPath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return failure<FileId>(errno);
    }
    return success(fileIdFromStat(info));
}

Result<std::string> fullPathName(const std::string& path) {
    std::string joined;
    if (path.empty() || path.front() != '/') {
        const std::optional<std::string> folder = currentFolder();
        if (!folder) {
            return failure<std::string>(errno);
        }
        joined = *folder + '/';
    }
    joined += path;

    // Fold "." and ".." lexically; links are deliberately not resolved, so the message shows
    // the path the user gave.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= joined.size()) {
        const std::size_t end = std::min(joined.find('/', start), joined.size());
        const std::string part = joined.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& part : parts) {
        full += '/';
        full += part;
    }
    return success(full.empty() ? "/" : full);
}

std::string systemErrorText(ErrorCode code) {
    return trimSystemText(std::strerror(code));
}

// Names on POSIX systems are bytes, passed on as they are (see text/code_page.h).
const text::CodePage& ansiCodePage() {
    return text::bytesAsTheyAre();
}

std::vector<std::string> programArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '\0') {
            arguments.emplace_back(argv[i]);
        }
    }
    return arguments;
}

void prepareStandardHandles() {
    // A write to a closed pipe, or past the file-size limit, then fails like any short write
    // instead of ending the program.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    for (int fd = 0; fd < kStandardHandles; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            standardHandleClosed[fd] = true;
            const int placeholder = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (placeholder >= 0 && placeholder != fd) {
                ::close(placeholder);
            }
        }
    }
}

bool standardOutputIsConsole() {
    return !standardHandleClosed[1] && isatty(1) == 1;
}

namespace {

// Writes every byte to a standard handle, unless it was closed when the program started.
Status writeAllToStandardHandle(int fd, const char* data, std::size_t count) {
    if (standardHandleClosed[fd]) {
        return failure<Done>(codeOf(Condition::handleClosed));
    }
    while (count > 0) {
        const Result<std::size_t> written = writeSome(fd, data, count);
        if (written.failed()) {
            return failure<Done>(written.error());
        }
        if (written.value() == 0) {
            return failure<Done>(codeOf(Condition::nothingWritten));
        }
        data += written.value();
        count -= written.value();
    }
    return success();
}

} // namespace

Status writeStandardOutput(const char* data, std::size_t count) {
    return writeAllToStandardHandle(1, data, count);
}

void writeStandardError(const char* data, std::size_t count) noexcept {
    (void)writeAllToStandardHandle(2, data, count);
}

Result<std::size_t> readStandardInput(char* buffer, std::size_t count) {
    if (standardHandleClosed[0]) {
        return failure<std::size_t>(codeOf(Condition::handleClosed));
    }
    return readSome(0, buffer, count);
}

std::string moduleFileName() {
    std::vector<char> buffer(4096);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    std::string path =
        n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string("missionfix");
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::uintptr_t relativeCodeAddress(const void* address) {
    Dl_info info{};
    const auto absolute = reinterpret_cast<std::uintptr_t>(address);
    if (dladdr(address, &info) != 0 && info.dli_fbase != nullptr) {
        return absolute - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    }
    return absolute;
}

} // namespace missionfix::platform
