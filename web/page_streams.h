// The page's streams: the mission and the two outputs as the core's TStream, over the page's
// worker (web/worker.js) instead of files, so that the page needs no file system at all.
//
// The mission is read forward only, as the page reads the browser's File: the worker holds one
// piece of it at a time, and the stream waits for the next (the core suspended in the read by
// Asyncify) when that piece is used up. The outputs are held by the worker in pieces, written
// and read back at positions.
#pragma once

#include "stream/stream.h"

#include <cstddef>
#include <cstdint>

namespace missionfix::web {

// The mission of `size` bytes, from its start. A read that the page fails, or one past what
// the page gives, moves nothing (the core's "Stream read error"); so does a seek backwards.
class PageMissionStream final : public TStream {
  public:
    explicit PageMissionStream(std::int64_t size) : size_(size) {}

    std::size_t read(void* buffer, std::size_t count) override;
    // Never written: moves nothing.
    std::size_t write(const void* buffer, std::size_t count) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override { return size_; }

  private:
    // Moves count bytes of the mission into buffer, or past them when buffer is null.
    std::size_t take(std::byte* buffer, std::size_t count);

    std::int64_t size_;
    std::int64_t position_ = 0;
};

// Which of the worker's outputs a stream writes (the numbers worker.js knows them by).
enum class PageOutput : int { repairedCopy = 0, picture = 1 };

// An output, empty at first, written and read at any position the worker still holds.
class PageOutputStream final : public TStream {
  public:
    explicit PageOutputStream(PageOutput output) : output_(output) {}

    std::size_t read(void* buffer, std::size_t count) override;
    std::size_t write(const void* buffer, std::size_t count) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override { return size_; }

  private:
    PageOutput output_;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
};

} // namespace missionfix::web
