// Which file a path reaches, whatever the path or link it was reached through: the program
// refuses to empty an output that turns out to be the mission it is reading.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

namespace missionfix::platform {

struct FileId {
    std::uint64_t volume = 0;
    // The file's index on its volume: 64 bits on POSIX systems (the inode), up to 128 on
    // Windows (high holds the upper half).
    std::uint64_t index = 0;
    std::uint64_t indexHigh = 0;

    // Some file systems give every file the index 0 (network redirectors, the shared folders
    // of virtual machines); such an id, like one that could not be read, tells nothing.
    bool known() const { return index != 0 || indexHigh != 0; }

    bool operator==(const FileId&) const = default;
};

// Whether `id` is one of the protected files. An unknown id is none of them: two files whose
// ids could not be told apart must not make an output look like the mission.
inline bool isProtectedFile(const FileId& id, std::span<const FileId> protectedFiles) {
    return id.known() &&
           std::find(protectedFiles.begin(), protectedFiles.end(), id) != protectedFiles.end();
}

} // namespace missionfix::platform
