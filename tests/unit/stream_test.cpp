// The stream layer: exact reads and writes, bounded copies, positions, and the file errors.
#include "gtest/gtest.h"

#include "io/errors.h"
#include "io/stream.h"
#include "tests/support/temp_dir.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace missionfix;
using missionfix::testing::readFile;
using missionfix::testing::TempDir;
using missionfix::testing::writeFile;

namespace {

// A stream in memory that records every call and can be made to run dry.
class RecordingStream : public TStream {
  public:
    explicit RecordingStream(std::string bytes = {}, std::size_t writeCapacity = SIZE_MAX)
        : bytes_(std::move(bytes)), writeCapacity_(writeCapacity) {}

    std::size_t read(void* buffer, std::size_t count) override {
        const std::size_t n = std::min(count, bytes_.size() - std::min(position_, bytes_.size()));
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        reads.push_back(count);
        return n;
    }
    std::size_t write(const void* buffer, std::size_t count) override {
        const std::size_t n = std::min(count, writeCapacity_ - written.size());
        written.append(static_cast<const char*>(buffer), n);
        writes.push_back(count);
        return n;
    }
    std::int64_t seek(std::int64_t offset, os::SeekOrigin origin) override {
        const std::int64_t base = origin == os::SeekOrigin::beginning ? 0
                                  : origin == os::SeekOrigin::current
                                      ? static_cast<std::int64_t>(position_)
                                      : static_cast<std::int64_t>(bytes_.size());
        if (base + offset >= 0) {
            position_ = static_cast<std::size_t>(base + offset);
        }
        return static_cast<std::int64_t>(position_);
    }
    std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }

    std::vector<std::size_t> reads, writes;
    std::string written;

  private:
    std::string bytes_;
    std::size_t position_ = 0;
    std::size_t writeCapacity_;
};

TEST(Stream, ReadBufferFailsWhenFewerBytesRemain) {
    RecordingStream in("12345");
    char buffer[8];
    in.readBuffer(buffer, 3);
    EXPECT_THROW(in.readBuffer(buffer, 3), EReadError);
}

TEST(Stream, WriteBufferFailsWhenTheWriteFallsShort) {
    RecordingStream out({}, 4);
    out.writeBuffer("abcd", 4);
    try {
        out.writeBuffer("e", 1);
        FAIL() << "no error";
    } catch (const EWriteError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
}

TEST(Stream, CopyMovesPiecesOfAtMost61440Bytes) {
    const std::string data(150000, 'x');
    RecordingStream in(data), out;
    out.copyFrom(in, 150000);
    EXPECT_EQ(out.written, data);
    EXPECT_EQ(out.writes, (std::vector<std::size_t>{61440, 61440, 27120}));
}

TEST(Stream, CopyThatFallsShortWritesNothingOfTheShortPiece) {
    RecordingStream in(std::string(100000, 'x')), out;
    EXPECT_THROW(out.copyFrom(in, 130000), EReadError);
    EXPECT_EQ(out.written.size(), 61440u);
}

TEST(Stream, CopyOfNothingTouchesNeitherStream) {
    RecordingStream in("abc"), out;
    out.copyFrom(in, 0);
    EXPECT_TRUE(in.reads.empty());
    EXPECT_TRUE(out.writes.empty());
}

class FileStream : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path(std::string_view name) { return (dir / name).string(); }
};

TEST_F(FileStream, SeekBeforeTheStartIsRefusedAndKeepsThePosition) {
    writeFile(dir / "f", "0123456789");
    TFileStream in(path("f"), FileMode::openRead);
    EXPECT_EQ(in.seek(4, os::SeekOrigin::beginning), 4);
    EXPECT_EQ(in.seek(-20, os::SeekOrigin::end), 4);
    EXPECT_EQ(in.seek(-3, os::SeekOrigin::end), 7);
    EXPECT_EQ(in.seek(100, os::SeekOrigin::current), 107) << "past the end is allowed";
    char c;
    EXPECT_THROW(in.readBuffer(&c, 1), EReadError);
}

TEST_F(FileStream, CreateEmptiesAnExistingFile) {
    writeFile(dir / "f", "old contents");
    {
        TFileStream out(path("f"), FileMode::create);
        EXPECT_EQ(out.size(), 0);
        out.writeBuffer("new", 3);
        out.close();
    }
    EXPECT_EQ(readFile(dir / "f"), "new");
}

TEST_F(FileStream, OpenMissingFileNamesFullPathAndSystemText) {
    try {
        TFileStream in(path("sub/../missing.dat"), FileMode::openRead);
        FAIL() << "no error";
    } catch (const EFOpenError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot open file \"" + path("missing.dat") + "\". " + std::strerror(ENOENT));
    }
}

TEST_F(FileStream, OpenDirectoryIsRefused) {
    std::filesystem::create_directory(dir / "folder");
    EXPECT_THROW(TFileStream(path("folder"), FileMode::openRead), EFOpenError);
}

TEST_F(FileStream, CreateRefusesProtectedFileBeforeEmptyingIt) {
    writeFile(dir / "input", "precious");
    std::filesystem::create_symlink(dir / "input", dir / "link");
    TFileStream input(path("input"), FileMode::openRead);
    const os::FileId id = input.fileId();
    try {
        TFileStream out(path("link"), FileMode::create, {&id, 1});
        FAIL() << "no error";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + path("link") + "\". " + std::strerror(EBUSY));
    }
    EXPECT_EQ(readFile(dir / "input"), "precious");
}

TEST_F(FileStream, CreateInMissingFolderFails) {
    try {
        TFileStream out(path("no/such/file"), FileMode::create);
        FAIL() << "no error";
    } catch (const EFCreateError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create file \"" + path("no/such/file") + "\". " + std::strerror(ENOENT));
    }
}

} // namespace
