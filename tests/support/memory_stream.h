// A stream in memory for the unit tests: read and written at one position, as a file is. It
// records every call, can be made to run dry (a capacity, as a full disk gives), can move
// fewer bytes per call than asked, as pipes and slow files do, so that the loops over short
// transfers run, and can be made to fail its reads from a given position on.
#pragma once

#include "stream/stream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace missionfix::testing {

class MemoryStream : public TStream {
  public:
    static constexpr std::size_t kNoLimit = SIZE_MAX;

    // capacity: the most bytes the stream can hold; a write beyond it moves nothing.
    explicit MemoryStream(std::string bytes = {}, std::size_t capacity = kNoLimit,
                          std::size_t mostPerCall = kNoLimit)
        : bytes_(std::move(bytes)), capacity_(capacity), mostPerCall_(mostPerCall) {}

    std::size_t read(void* buffer, std::size_t count) override {
        reads.push_back(count);
        const std::size_t readable = std::min(bytes_.size(), failReadsFrom);
        const std::size_t left = readable - std::min(position_, readable);
        const std::size_t n = std::min({count, left, mostPerCall_});
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return n;
    }
    std::size_t write(const void* buffer, std::size_t count) override {
        writes.push_back(count);
        const std::size_t room = capacity_ - std::min(position_, capacity_);
        const std::size_t n = std::min({count, room, mostPerCall_});
        if (bytes_.size() < position_ + n) {
            bytes_.resize(position_ + n, '\0');
        }
        bytes_.replace(position_, n, static_cast<const char*>(buffer), n);
        position_ += n;
        return n;
    }
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override {
        const std::int64_t base = origin == SeekOrigin::beginning ? 0
                                  : origin == SeekOrigin::current
                                      ? static_cast<std::int64_t>(position_)
                                      : static_cast<std::int64_t>(bytes_.size());
        if (base + offset >= 0) {
            position_ = static_cast<std::size_t>(base + offset);
        }
        return static_cast<std::int64_t>(position_);
    }
    std::int64_t size() override { return static_cast<std::int64_t>(bytes_.size()); }

    const std::string& bytes() const { return bytes_; }

    // The count each call was asked to move, in order.
    std::vector<std::size_t> reads, writes;
    // Reads from this position on move nothing, as those of a file that went away.
    std::size_t failReadsFrom = kNoLimit;

  private:
    std::string bytes_;
    std::size_t position_ = 0;
    std::size_t capacity_;
    std::size_t mostPerCall_;
};

} // namespace missionfix::testing
