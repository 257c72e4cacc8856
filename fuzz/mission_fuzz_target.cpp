// Fuzz target: one input is one mission file, run through the repair pass and the picture
// export exactly as the program runs them, in a folder of its own. After every run it checks
// what the user is promised:
//   - the mission itself is unchanged;
//   - a run that fails fails with "Stream read error" (the only failure a mission's bytes can
//     cause when the disk has room), and leaves no picture and no size fix-up behind;
//   - a run that succeeds has written a repaired copy whose size field is its length less 8,
//     and a picture of exactly 1337398 bytes drawn from the land data at the copy's end;
//   - a text chunk in the copy is either its header alone or the whole body, and the body is
//     the mission's with every "Turn=100" before the first zero byte replaced, as one scan
//     over the whole body gives it, however the body was cut into pieces on its way.
// A broken promise aborts, which libFuzzer reports as a finding. Sanitizer reports end the
// run on their own.
#include "mission/repair.h"
#include "picture/land_picture.h"
#include "platform/system.h"
#include "stream/errors.h"
#include "tools/sample_mission.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using missionfix::EReadError;
using missionfix::Exception;
using missionfix::samples::readU32le;

constexpr std::size_t kPictureSize = 1337398;
constexpr std::size_t kPictureHeaderSize = 54;
constexpr std::size_t kPicturePixelOffset = 1078;
constexpr std::size_t kLandPaletteSize = 192;
constexpr std::size_t kLandDataSize = 1336512; // palette and pixels, at the copy's end

[[noreturn]] void brokenPromise(const char* what) {
    std::fprintf(stderr, "\nmission fuzz target: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void check(bool holds, const char* what) {
    if (!holds) {
        brokenPromise(what);
    }
}

// The folder every run works in, made once per process and removed at its end.
class WorkFolder {
  public:
    WorkFolder() {
        std::string pattern = (fs::temp_directory_path() / "missionfix-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            brokenPromise("cannot make a work folder");
        }
        path_ = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

std::optional<std::string> readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The picture must be the land data at the end of the repaired copy: the fixed header, the
// palette turned into blue-green-red-zero entries, then the rows in reverse order.
void checkPictureMatchesCopy(std::string_view picture, std::string_view copy) {
    const std::string_view land = copy.substr(copy.size() - kLandDataSize);
    const std::string expected = missionfix::samples::expectedLandPicture(
        land.substr(0, kLandPaletteSize), land.substr(kLandPaletteSize));
    const auto differs = std::mismatch(picture.begin(), picture.end(), expected.begin()).first;
    const auto at = static_cast<std::size_t>(differs - picture.begin());
    check(at >= kPictureHeaderSize, "the picture header is not the template");
    check(at >= kPicturePixelOffset, "the picture palette is not the copy's land palette");
    check(at == picture.size(), "the picture rows are not the copy's land rows, bottom row first");
}

// The body of the chunk at `index` (0 for the first chunk after the file header), or nothing
// when the file ends before its header does. `whole` tells whether the body is complete.
struct ChunkBody {
    std::string_view bytes;
    bool whole = false;
};

std::optional<ChunkBody> chunkBody(std::string_view file, std::size_t index) {
    constexpr std::size_t kFileHeaderSize = 20;
    constexpr std::size_t kChunkHeaderSize = 8;
    std::size_t at = kFileHeaderSize;
    for (std::size_t i = 0;; ++i) {
        if (file.size() < at || file.size() - at < kChunkHeaderSize) {
            return std::nullopt;
        }
        const auto length = static_cast<std::int32_t>(readU32le(file, at + 4));
        at += kChunkHeaderSize;
        if (length < 0) {
            return std::nullopt;
        }
        const auto size = static_cast<std::size_t>(length);
        const bool whole = file.size() - at >= size;
        if (i == index) {
            return ChunkBody{file.substr(at, whole ? size : file.size() - at), whole};
        }
        if (!whole) {
            return std::nullopt;
        }
        at += size;
    }
}

// The text chunk is the third chunk of an editor-form mission ("GUID" first) and the fourth
// of a fixed-form one; it is always the fourth of the copy.
void checkTextChunk(std::string_view mission, std::string_view copy) {
    const std::optional<ChunkBody> first = chunkBody(mission, 0);
    if (!first) {
        return;
    }
    const bool editorForm = mission.substr(20, 4) == "GUID";
    const std::optional<ChunkBody> original = chunkBody(mission, editorForm ? 2 : 3);
    const std::optional<ChunkBody> written = chunkBody(copy, 3);
    if (!original || !written) {
        return;
    }
    check(written->whole || written->bytes.empty(),
          "the text chunk was written in part: a body is written whole or not at all");
    if (written->whole) {
        check(original->whole, "a text chunk was written whole from a mission that cuts it");
        check(written->bytes == missionfix::samples::withTurnLimitsRepaired(original->bytes),
              "the text chunk differs from one scan over the whole body");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const WorkFolder folder;
    const fs::path missionPath = folder.path() / "m.dat";
    const fs::path copyPath = folder.path() / "m.dat._at";
    const fs::path picturePath = folder.path() / "m.dat.bmp";
    const std::string_view mission(reinterpret_cast<const char*>(data), size);

    std::error_code ignored;
    fs::remove(copyPath, ignored);
    fs::remove(picturePath, ignored);
    {
        std::ofstream out(missionPath, std::ios::binary | std::ios::trunc);
        out.write(mission.data(), static_cast<std::streamsize>(mission.size()));
        check(static_cast<bool>(out.flush()), "cannot write the mission");
    }

    bool repaired = false;
    bool exported = false;
    try {
        const std::string copy =
            missionfix::repairMission(missionPath.string(), missionfix::platform::ansiCodePage());
        check(copy == copyPath.string(), "repaired copy path is not the mission path and ._at");
        repaired = true;
        missionfix::exportLandPicture(copy, missionPath.string());
        exported = true;
    } catch (const EReadError&) {
    } catch (const Exception& error) {
        std::fprintf(stderr, "\nunexpected failure: %s\n", error.what());
        brokenPromise("a mission's bytes led to a failure other than a short read");
    }

    check(readWhole(missionPath) == mission, "the mission was changed");
    const std::optional<std::string> copy = readWhole(copyPath);
    const std::optional<std::string> picture = readWhole(picturePath);
    check(copy.has_value(), "no repaired copy: it is created before the first read");

    checkTextChunk(mission, *copy);
    if (!repaired) {
        // The copy holds what was written before the failure; the header comes first, and the
        // size field is never fixed up.
        check(!picture, "a picture was written although the repair failed");
        const std::size_t header = std::min<std::size_t>({copy->size(), mission.size(), 20});
        check(copy->compare(0, header, mission.substr(0, header)) == 0,
              "the repaired copy does not start with the mission's file header");
        return 0;
    }

    check(copy->size() >= 8 && readU32le(*copy, 4) == static_cast<std::uint32_t>(copy->size() - 8),
          "the repaired copy's size field is not its length less 8");
    check(copy->compare(0, 4, mission.substr(0, 4)) == 0 &&
              copy->compare(8, 12, mission.substr(8, 12)) == 0,
          "the repaired copy's file header was not carried over");
    if (!exported) {
        // The only way the export may fail: a copy too short to hold the land data, found
        // before the picture is created.
        check(copy->size() < kLandDataSize, "the export failed on a copy long enough");
        check(!picture, "a picture was created for a copy too short");
        return 0;
    }
    check(picture.has_value() && picture->size() == kPictureSize,
          "the picture is not 1337398 bytes long");
    checkPictureMatchesCopy(*picture, *copy);
    return 0;
}
