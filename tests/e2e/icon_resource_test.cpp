// The Windows program's icon, read back out of the exe the way Explorer finds it: through the
// PE headers to the resource section, its first icon group, and the icon images that group
// names. Only the file is read, so no wine is needed. Each image must be the one the
// project's drawing code (tools/icon_picture.cpp) draws at its side; the largest is also
// written out as an ordinary bitmap beside the test program, for a person to look at.
//
//   DOS header         "MZ"; at 0x3C, the offset of the PE signature
//   "PE\0\0"           then the COFF header, 20 bytes: the number of sections at 2, the size
//                      of the optional header at 16
//   optional header    magic 0x10B: PE32, a 32-bit program (a 64-bit one, PE32+, has 0x20B
//                      and another layout, and is refused here as make test-windows refuses
//                      it); its data directories start at 96, 8 bytes each: RVA and size;
//                      entry 2 is the resource section's
//   section table      after the optional header, 40 bytes per section: RVA at 12, size of
//                      its raw data at 16, file offset of that data at 20
//
// The resources are a tree of three levels: type, name, language. A directory is a 16-byte
// header, with the numbers of named and of numbered entries at 12 and 14, followed by 8-byte
// entries, named ones first and numbered ones by rising number: name or number, then the
// offset of a subdirectory (high bit set) or of a data entry, both from the start of the
// resource section. A data entry holds the data's RVA and its size.
//
// An icon group (RT_GROUP_ICON, 14) is a 6-byte header (reserved, type 1, number of images)
// and 14 bytes per image: width and height (0 meaning 256), colour count, reserved, planes,
// bits per pixel, byte count, and the number of its RT_ICON (3) resource, which holds the
// image as an icon file does.
#include "gtest/gtest.h"

#include "tests/support/icon_image.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_dir.h"
#include "text/little_endian.h"
#include "tools/icon_file.h"
#include "tools/icon_picture.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace missionfix::testing {

namespace {

constexpr std::size_t kPeOffsetAt = 0x3C;
constexpr std::size_t kPeSignatureSize = 4;
constexpr std::size_t kCoffHeaderSize = 20;
constexpr std::size_t kSectionCountAt = 2;
constexpr std::size_t kOptionalHeaderSizeAt = 16;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::size_t kPe32DataDirectoriesAt = 96;
constexpr std::size_t kDataDirectorySize = 8;
constexpr std::size_t kResourceDirectory = 2;
constexpr std::size_t kSectionHeaderSize = 40;
constexpr std::size_t kResourceDirectoryHeaderSize = 16;
constexpr std::size_t kResourceEntrySize = 8;
constexpr std::uint32_t kSubdirectoryBit = 0x80000000u;
constexpr std::uint32_t kRtIcon = 3;
constexpr std::uint32_t kRtGroupIcon = 14;
constexpr std::size_t kGroupHeaderSize = 6;
constexpr std::size_t kGroupEntrySize = 14;

static_assert(kPe32DataDirectoriesAt + kDataDirectorySize * (kResourceDirectory + 1) == 120);
static_assert(kResourceDirectoryHeaderSize + 2 * kResourceEntrySize == 32);

// The resources of a PE32 file, found through its headers; every read is checked against the
// file's end, and a layout that does not hold throws std::runtime_error.
class ExeResources {
  public:
    explicit ExeResources(std::vector<std::byte> exe) : exe_(std::move(exe)) {
        const std::size_t pe = u32(kPeOffsetAt);
        if (u16(0) != 0x5A4D || u32(pe) != 0x00004550) {
            throw std::runtime_error("no MZ header or no PE signature where it points");
        }
        const std::size_t coff = pe + kPeSignatureSize;
        const std::size_t optional = coff + kCoffHeaderSize;
        if (const std::uint16_t magic = u16(optional); magic != kPe32Magic) {
            throw std::runtime_error("optional header magic " + std::to_string(magic) +
                                     " is not PE32's: the program is no 32-bit one");
        }
        const std::size_t directories = optional + kPe32DataDirectoriesAt;
        resourceRva_ = u32(directories + kDataDirectorySize * kResourceDirectory);
        if (resourceRva_ == 0) {
            throw std::runtime_error("no resource section");
        }
        std::size_t header = optional + u16(coff + kOptionalHeaderSizeAt);
        for (std::uint16_t i = 0; i < u16(coff + kSectionCountAt); ++i) {
            sections_.push_back({u32(header + 12), u32(header + 16), u32(header + 20)});
            header += kSectionHeaderSize;
        }
    }

    // The data of the first resource of a type: the one with the lowest number, or a named one.
    std::span<const std::byte> first(std::uint32_t type) const {
        const std::vector<Entry> names = subdirectory(typeDirectory(type));
        if (names.empty()) {
            throw std::runtime_error("no resource of type " + std::to_string(type));
        }
        return dataOf(names.front());
    }

    std::span<const std::byte> numbered(std::uint32_t type, std::uint32_t number) const {
        for (const Entry& name : subdirectory(typeDirectory(type))) {
            if (name.nameOrNumber == number) {
                return dataOf(name);
            }
        }
        throw std::runtime_error("no resource of type " + std::to_string(type) + " numbered " +
                                 std::to_string(number));
    }

  private:
    struct Section {
        std::uint32_t rva, rawSize, rawOffset;
    };
    struct Entry {
        std::uint32_t nameOrNumber; // a name's offset has the high bit set
        std::uint32_t target;
    };

    std::span<const std::byte> bytes(std::size_t offset, std::size_t count) const {
        if (offset > exe_.size() || count > exe_.size() - offset) {
            throw std::runtime_error("exe of " + std::to_string(exe_.size()) +
                                     " bytes ends before " + std::to_string(count) + " bytes at " +
                                     std::to_string(offset));
        }
        return std::span<const std::byte>(exe_).subspan(offset, count);
    }
    std::uint16_t u16(std::size_t offset) const { return text::getU16le(bytes(offset, 2).data()); }
    std::uint32_t u32(std::size_t offset) const { return text::getU32le(bytes(offset, 4).data()); }

    // The file offset at which the section holding an RVA keeps it. Only a section's raw data
    // lies in the file; the rest of its virtual size is zeros in memory.
    std::size_t fileOffsetOf(std::uint32_t rva) const {
        for (const Section& section : sections_) {
            if (rva >= section.rva && rva - section.rva < section.rawSize) {
                return section.rawOffset + (rva - section.rva);
            }
        }
        throw std::runtime_error("no section holds RVA " + std::to_string(rva));
    }

    std::vector<Entry> directory(std::uint32_t offsetInSection) const {
        const std::size_t at = fileOffsetOf(resourceRva_ + offsetInSection);
        const std::size_t count = std::size_t{u16(at + 12)} + u16(at + 14);
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t entry = at + kResourceDirectoryHeaderSize + i * kResourceEntrySize;
            entries.push_back({u32(entry), u32(entry + 4)});
        }
        return entries;
    }

    std::vector<Entry> subdirectory(const Entry& entry) const {
        if ((entry.target & kSubdirectoryBit) == 0) {
            throw std::runtime_error("a resource directory entry points at data, not at a "
                                     "directory");
        }
        return directory(entry.target & ~kSubdirectoryBit);
    }

    Entry typeDirectory(std::uint32_t type) const {
        for (const Entry& entry : directory(0)) {
            if (entry.nameOrNumber == type) {
                return entry;
            }
        }
        throw std::runtime_error("no resource of type " + std::to_string(type));
    }

    // A name's data in its first language.
    std::span<const std::byte> dataOf(const Entry& name) const {
        const std::vector<Entry> languages = subdirectory(name);
        if (languages.empty() || (languages.front().target & kSubdirectoryBit) != 0) {
            throw std::runtime_error("a resource has no data entry under its language");
        }
        const std::size_t entry = fileOffsetOf(resourceRva_ + languages.front().target);
        return bytes(fileOffsetOf(u32(entry)), u32(entry + 4));
    }

    std::vector<std::byte> exe_;
    std::uint32_t resourceRva_ = 0;
    std::vector<Section> sections_;
};

struct GroupEntry {
    int side; // 256 where the group writes 0
    int height;
    int planes;
    int bitCount;
    std::uint32_t bytes;
    std::uint32_t iconNumber;
};

std::vector<GroupEntry> readIconGroup(std::span<const std::byte> group) {
    if (group.size() < kGroupHeaderSize || text::getU16le(group.data()) != 0 ||
        text::getU16le(group.data() + 2) != 1) {
        throw std::runtime_error("the icon group's header is not that of an icon");
    }
    const std::size_t count = text::getU16le(group.data() + 4);
    if (group.size() < kGroupHeaderSize + count * kGroupEntrySize) {
        throw std::runtime_error("the icon group is too short for its " + std::to_string(count) +
                                 " images");
    }
    std::vector<GroupEntry> entries;
    for (std::size_t i = 0; i < count; ++i) {
        const std::byte* entry = group.data() + kGroupHeaderSize + i * kGroupEntrySize;
        const auto side = [](std::byte b) {
            return b == std::byte{0} ? 256 : std::to_integer<int>(b);
        };
        entries.push_back({side(entry[0]), side(entry[1]), text::getU16le(entry + 4),
                           text::getU16le(entry + 6), text::getU32le(entry + 8),
                           text::getU16le(entry + 12)});
    }
    return entries;
}

std::vector<std::byte> fileBytes(const std::filesystem::path& path) {
    const std::string text = readFile(path);
    std::vector<std::byte> bytes(text.size());
    std::transform(text.begin(), text.end(), bytes.begin(),
                   [](char c) { return static_cast<std::byte>(c); });
    return bytes;
}

class WindowsProgramIcon : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!testingWindowsProgram()) {
            GTEST_SKIP() << "the program under test is not a Windows program: the icon is a "
                            "resource of the exe (MISSIONFIX_PROGRAM=\"wine .../missionfix.exe\")";
        }
        exe.emplace(fileBytes(programUnderTestFile()));
        group = readIconGroup(exe->first(kRtGroupIcon));
    }

    std::span<const std::byte> iconData(const GroupEntry& entry) const {
        return exe->numbered(kRtIcon, entry.iconNumber);
    }

    std::optional<ExeResources> exe;
    std::vector<GroupEntry> group;
};

TEST_F(WindowsProgramIcon, GroupHoldsSides16To256) {
    std::vector<int> sides;
    for (const GroupEntry& entry : group) {
        EXPECT_EQ(entry.height, entry.side) << "icon " << entry.iconNumber;
        sides.push_back(entry.side);
    }
    std::sort(sides.begin(), sides.end());
    EXPECT_EQ(sides, (std::vector<int>{16, 32, 48, 256}));
}

// The group's byte count and bits per pixel, the resource's size and the image's own header
// all tell the same image.
TEST_F(WindowsProgramIcon, EachImageAgreesWithItsGroupEntry) {
    for (const GroupEntry& entry : group) {
        SCOPED_TRACE("icon " + std::to_string(entry.iconNumber) + ", side " +
                     std::to_string(entry.side));
        const std::span<const std::byte> data = iconData(entry);
        EXPECT_EQ(data.size(), entry.bytes);
        const ReadIconImage image = readIconImage(data);
        EXPECT_EQ(image.headerWidth, entry.side);
        EXPECT_EQ(image.headerHeight, 2 * entry.side);
        EXPECT_EQ(image.bitCount, entry.bitCount);
        EXPECT_EQ(entry.planes, 1);
        EXPECT_EQ(image.byteSize, entry.bytes);
    }
}

// A picture, not a blank: its pixels use several colours, none of them for most of it.
TEST_F(WindowsProgramIcon, NoImageIsBlank) {
    for (const GroupEntry& entry : group) {
        SCOPED_TRACE("side " + std::to_string(entry.side));
        const ReadIconImage image = readIconImage(iconData(entry));
        std::map<std::uint32_t, std::size_t> pixelsByColour;
        for (std::size_t pixel = 0; pixel < image.pixels.size(); ++pixel) {
            ++pixelsByColour[image.colourAt(pixel)];
        }
        EXPECT_GE(pixelsByColour.size(), 8u);
        for (const auto& [colour, pixels] : pixelsByColour) {
            EXPECT_LT(pixels * 2, image.pixels.size()) << "colour " << std::hex << colour;
        }
    }
}

// The pictures are opaque squares: no mask bit lets the background through.
TEST_F(WindowsProgramIcon, MaskLeavesEveryPixelOpaque) {
    for (const GroupEntry& entry : group) {
        SCOPED_TRACE("side " + std::to_string(entry.side));
        const ReadIconImage image = readIconImage(iconData(entry));
        EXPECT_EQ(std::count(image.maskBits.begin(), image.maskBits.end(), true), 0);
        EXPECT_TRUE(image.paddingIsZero);
    }
}

// The exe carries the icon that the project draws, byte for byte, at every side: each image
// is the one an icon file of the drawing at that side holds after its 22 bytes of directory.
TEST_F(WindowsProgramIcon, ImagesAreTheProgramIconAsDrawn) {
    constexpr std::size_t kOneImageDirectorySize = 6 + 16;
    for (const GroupEntry& entry : group) {
        SCOPED_TRACE("side " + std::to_string(entry.side));
        const std::vector<std::byte> drawn = icons::iconFile({icons::drawProgramIcon(entry.side)});
        ASSERT_GT(drawn.size(), kOneImageDirectorySize);
        EXPECT_TRUE(std::ranges::equal(
            iconData(entry), std::span<const std::byte>(drawn).subspan(kOneImageDirectorySize)))
            << "the icon image of the exe is not the one tools/icon_picture.cpp draws";
    }

    // The largest, as an ordinary bitmap for a person to look at.
    const auto largest =
        std::max_element(group.begin(), group.end(),
                         [](const GroupEntry& a, const GroupEntry& b) { return a.side < b.side; });
    ASSERT_NE(largest, group.end());
    const std::vector<std::byte> bitmap = bitmapFileOf(readIconImage(iconData(*largest)));
    const std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() /
        ("icon-" + std::to_string(largest->side) + ".bmp");
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bitmap.data()), bitmap.size()));
    std::cout << "the icon's " << largest->side << " pixel picture: " << path.string() << "\n";
}

} // namespace

} // namespace missionfix::testing
