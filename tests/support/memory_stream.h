// A stream in memory for the unit tests: it records every call, can be made to run dry (a
// write capacity, as a full disk gives), and can move fewer bytes per call than asked, as
// pipes and slow files do, so that the loops over short transfers run.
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

    explicit MemoryStream(std::string bytes = {}, std::size_t writeCapacity = kNoLimit,
                          std::size_t mostPerCall = kNoLimit)
        : bytes_(std::move(bytes)), writeCapacity_(writeCapacity), mostPerCall_(mostPerCall) {}

    std::size_t read(void* buffer, std::size_t count) override {
        const std::size_t left = bytes_.size() - std::min(position_, bytes_.size());
        const std::size_t n = std::min({count, left, mostPerCall_});
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        reads.push_back(count);
        return n;
    }
    std::size_t write(const void* buffer, std::size_t count) override {
        const std::size_t n = std::min({count, writeCapacity_ - written.size(), mostPerCall_});
        written.append(static_cast<const char*>(buffer), n);
        writes.push_back(count);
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

    // The count each call was asked to move, in order.
    std::vector<std::size_t> reads, writes;
    std::string written;

  private:
    std::string bytes_;
    std::size_t position_ = 0;
    std::size_t writeCapacity_;
    std::size_t mostPerCall_;
};

} // namespace missionfix::testing
