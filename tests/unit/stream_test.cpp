// The stream layer: exact reads and writes, bounded copies, positions, and the file errors.
#include "gtest/gtest.h"

#include "stream/errors.h"
#include "stream/stream.h"
#include "stream/system_handle.h"
#include "tests/support/memory_stream.h"
#include "tests/support/named_rows.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace missionfix;
using missionfix::testing::ByName;
using missionfix::testing::MemoryStream;
using missionfix::testing::NamedRow;
using missionfix::testing::readFile;
using missionfix::testing::TempDir;
using missionfix::testing::writeFile;

namespace {

// Streams that move as many bytes per call as asked, or fewer, as pipes and slow files may:
// the exact operations go on asking for the rest, and fail only where the data or the room
// really ends.
class ShortTransfers : public ::testing::TestWithParam<std::size_t> {
  protected:
    std::size_t mostPerCall() const { return GetParam(); }
    // The counts the calls that move `count` bytes are asked for: the whole, then what is
    // left after each call has moved as many as it may.
    std::vector<std::size_t> callsFor(std::size_t count) const {
        std::vector<std::size_t> asked;
        for (std::size_t left = count; left > 0; left -= std::min(left, mostPerCall())) {
            asked.push_back(left);
        }
        return asked;
    }
    // The same for several exact transfers, one after the other.
    std::vector<std::size_t> callsFor(std::initializer_list<std::size_t> counts) const {
        std::vector<std::size_t> asked;
        for (const std::size_t count : counts) {
            const std::vector<std::size_t> calls = callsFor(count);
            asked.insert(asked.end(), calls.begin(), calls.end());
        }
        return asked;
    }
    // Bytes that differ from one offset to the next, so that a lost or repeated piece shows.
    static std::string pattern(std::size_t size) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 7 + i / 251);
        }
        return bytes;
    }
};

TEST_P(ShortTransfers, ReadBufferReadsEveryByte) {
    const std::string data = pattern(1000);
    MemoryStream in(data, MemoryStream::kNoLimit, mostPerCall());
    std::string buffer(1000, '\0');
    in.readBuffer(buffer.data(), 600);
    in.readBuffer(buffer.data() + 600, 400);
    EXPECT_EQ(buffer, data);
    EXPECT_EQ(in.reads, callsFor({600, 400}));
}

TEST_P(ShortTransfers, ReadBufferFailsOnlyAtTheRealEnd) {
    MemoryStream in(pattern(100), MemoryStream::kNoLimit, mostPerCall());
    std::string buffer(101, '\0');
    in.readBuffer(buffer.data(), 3);
    EXPECT_THROW(in.readBuffer(buffer.data(), 98), EReadError);
    EXPECT_EQ(in.position(), 100) << "every byte there was read before the failure";
}

TEST_P(ShortTransfers, WriteBufferWritesEveryByte) {
    const std::string data = pattern(1000);
    MemoryStream out({}, MemoryStream::kNoLimit, mostPerCall());
    out.writeBuffer(data.data(), data.size());
    EXPECT_EQ(out.bytes(), data);
    EXPECT_EQ(out.writes, callsFor(1000));
}

TEST_P(ShortTransfers, WriteBufferFailsOnlyWhenTheRoomRunsOut) {
    const std::string data = pattern(1000);
    MemoryStream out({}, 999, mostPerCall());
    try {
        out.writeBuffer(data.data(), data.size());
        FAIL() << "no error";
    } catch (const EWriteError& error) {
        EXPECT_STREQ(error.what(), "Stream write error");
    }
    EXPECT_EQ(out.bytes(), data.substr(0, 999));
}

TEST_P(ShortTransfers, CopyMovesEveryByteInPiecesOfAtMost61440Bytes) {
    const std::string data = pattern(150000);
    MemoryStream in(data, MemoryStream::kNoLimit, mostPerCall());
    MemoryStream out({}, MemoryStream::kNoLimit, mostPerCall());
    out.copyFrom(in, 150000);
    EXPECT_EQ(out.bytes(), data);
    EXPECT_EQ(in.reads, callsFor({61440, 61440, 27120}));
    EXPECT_EQ(out.writes, callsFor({61440, 61440, 27120}));
}

TEST_P(ShortTransfers, CopyFailsAtTheRealEndAndKeepsTheWholePieces) {
    const std::string data = pattern(100000);
    MemoryStream in(data, MemoryStream::kNoLimit, mostPerCall());
    MemoryStream out({}, MemoryStream::kNoLimit, mostPerCall());
    EXPECT_THROW(out.copyFrom(in, 130000), EReadError);
    EXPECT_EQ(out.bytes(), data.substr(0, 61440));
}

TEST_P(ShortTransfers, CopyFailsWhenTheRoomRunsOut) {
    const std::string data = pattern(100000);
    MemoryStream in(data, MemoryStream::kNoLimit, mostPerCall());
    MemoryStream out({}, 70000, mostPerCall());
    EXPECT_THROW(out.copyFrom(in, 100000), EWriteError);
    EXPECT_EQ(out.bytes(), data.substr(0, 70000));
}

TEST_P(ShortTransfers, CopyOfNothingTouchesNeitherStream) {
    MemoryStream in("abc", MemoryStream::kNoLimit, mostPerCall());
    MemoryStream out({}, MemoryStream::kNoLimit, mostPerCall());
    out.copyFrom(in, 0);
    EXPECT_TRUE(in.reads.empty());
    EXPECT_TRUE(out.writes.empty());
}

INSTANTIATE_TEST_SUITE_P(MostBytesPerCall, ShortTransfers,
                         ::testing::Values(MemoryStream::kNoLimit, 1, 7), [](const auto& info) {
                             return info.param == MemoryStream::kNoLimit
                                        ? std::string("AsManyAsAsked")
                                        : std::to_string(info.param);
                         });

class FileStream : public ::testing::Test {
  protected:
    TempDir dir;
    std::string path(std::string_view name) { return (dir / name).string(); }

    // The message of the error that opening the file throws; a failure when it throws none.
    template <typename Error>
    std::string errorOpening(std::string_view name, FileMode mode,
                             const ProtectedFiles& protectedFiles = {}) {
        try {
            TFileStream stream(path(name), mode, protectedFiles);
        } catch (const Error& error) {
            return error.what();
        }
        ADD_FAILURE() << "no error opening " << name;
        return {};
    }
    // "input", opened for reading, and "link", a symbolic link to it.
    TFileStream inputBehindALink() {
        writeFile(dir / "input", "precious");
        std::filesystem::create_symlink(dir / "input", dir / "link");
        return TFileStream(path("input"), FileMode::openRead);
    }
    // The message with the full path of `name` and the system's text for `error`.
    std::string message(std::string_view what, std::string_view name, int error) {
        return std::string(what) + " \"" + path(name) + "\". " + std::strerror(error);
    }
};

TEST_F(FileStream, SeekBeforeTheStartIsRefusedAndKeepsThePosition) {
    writeFile(dir / "f", "0123456789");
    TFileStream in(path("f"), FileMode::openRead);
    EXPECT_EQ(in.seek(4, SeekOrigin::beginning), 4);
    EXPECT_EQ(in.seek(-20, SeekOrigin::end), 4);
    EXPECT_EQ(in.seek(-3, SeekOrigin::end), 7);
    EXPECT_EQ(in.seek(100, SeekOrigin::current), 107) << "past the end is allowed";
    char c;
    EXPECT_THROW(in.readBuffer(&c, 1), EReadError);
}

// A move the system fails is an error of the stream's use, never a position: a pipe cannot
// move at all (the program never opens one as a mission, but the stream must not lie).
struct SeekFailureCase : NamedRow {
    StreamUse use;
    std::int64_t offset;
    SeekOrigin origin;
};

class FailedSeek : public ::testing::TestWithParam<SeekFailureCase> {};

TEST_P(FailedSeek, IsAnErrorOfTheStreamsUse) {
    const SeekFailureCase& c = GetParam();
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    THandleStream stream(systemHandle(ends[0]), c.use);
    const THandleStream otherEnd(systemHandle(ends[1]), StreamUse::writing); // closed with it
    if (c.use == StreamUse::reading) {
        EXPECT_THROW(stream.seek(c.offset, c.origin), EReadError);
    } else {
        EXPECT_THROW(stream.seek(c.offset, c.origin), EWriteError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedSeek,
    ::testing::Values(
        SeekFailureCase{"ForwardInAnInput", StreamUse::reading, 12, SeekOrigin::current},
        SeekFailureCase{"ToAnOffsetInAnOutput", StreamUse::writing, 4, SeekOrigin::beginning},
        // A backward move asks where it stands first, which fails as well.
        SeekFailureCase{"BackwardFromTheCurrentPosition", StreamUse::reading, -1,
                        SeekOrigin::current},
        SeekFailureCase{"FromTheEnd", StreamUse::reading, -8, SeekOrigin::end}),
    ByName());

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
    EXPECT_EQ(errorOpening<EFOpenError>("sub/../missing.dat", FileMode::openRead),
              message("Cannot open file", "missing.dat", ENOENT));
}

TEST_F(FileStream, OpenDirectoryIsRefused) {
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(errorOpening<EFOpenError>("folder", FileMode::openRead),
              message("Cannot open file", "folder", EISDIR));
}

TEST_F(FileStream, CreateRefusesAnOpenProtectedFileBeforeEmptyingIt) {
    TFileStream input = inputBehindALink();
    ProtectedFiles protectedFiles;
    protectedFiles.add(input);
    EXPECT_EQ(errorOpening<EFCreateError>("link", FileMode::create, protectedFiles),
              message("Cannot create file", "link", EBUSY));
    EXPECT_EQ(readFile(dir / "input"), "precious");
}

// A file protected by its path is the file the path reaches, whatever name reaches it later.
TEST_F(FileStream, CreateRefusesTheFileAProtectedPathReaches) {
    inputBehindALink().close();
    ProtectedFiles protectedFiles;
    protectedFiles.addFileAt(path("link"));
    EXPECT_EQ(errorOpening<EFCreateError>("input", FileMode::create, protectedFiles),
              message("Cannot create file", "input", EBUSY));
    EXPECT_EQ(readFile(dir / "input"), "precious");
}

TEST_F(FileStream, AProtectedPathThatReachesNothingProtectsNothing) {
    writeFile(dir / "other", "old");
    ProtectedFiles protectedFiles;
    protectedFiles.addFileAt(path("missing"));
    TFileStream out(path("other"), FileMode::create, protectedFiles);
    EXPECT_EQ(out.size(), 0);
}

// An output is a file on a disk, as the mission is: a FIFO or a device would swallow the
// repaired copy, and it is refused, before anything is written, with the text of a seek such
// a thing cannot do.
struct NotAFileOutputCase : NamedRow {
    enum Kind { fifo, linkToDevNull } kind;
};

class NotAFileOutput : public FileStream,
                       public ::testing::WithParamInterface<NotAFileOutputCase> {};

TEST_P(NotAFileOutput, IsRefusedAsAnOutput) {
    if (GetParam().kind == NotAFileOutputCase::fifo) {
        ASSERT_EQ(mkfifo(path("out").c_str(), 0600), 0);
    } else {
        std::filesystem::create_symlink("/dev/null", dir / "out");
    }
    EXPECT_EQ(errorOpening<EFCreateError>("out", FileMode::create),
              message("Cannot create file", "out", ESPIPE));
}

INSTANTIATE_TEST_SUITE_P(Table, NotAFileOutput,
                         ::testing::Values(NotAFileOutputCase{"Fifo", NotAFileOutputCase::fifo},
                                           NotAFileOutputCase{"LinkToDevNull",
                                                              NotAFileOutputCase::linkToDevNull}),
                         ByName());

TEST_F(FileStream, CreateInMissingFolderFails) {
    EXPECT_EQ(errorOpening<EFCreateError>("no/such/file", FileMode::create),
              message("Cannot create file", "no/such/file", ENOENT));
}

} // namespace
