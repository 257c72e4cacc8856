// The mission's source and the outputs' sinks in the page: calls into the worker's script
// (page_imports.cpp), which only the page's build has.
#pragma once

#include "web/core/page_streams.h"

namespace missionfix::web {

class PageMissionSource final : public MissionSource {
  public:
    void ask(unsigned slot, std::int64_t offset, std::size_t length) override;
    std::optional<std::size_t> take(unsigned slot, std::span<std::byte> into) override;
};

// Which of the worker's outputs a sink writes (the numbers worker.js knows them by).
enum class PageOutput : int { repairedCopy = 0, picture = 1 };

class PageOutputSink final : public OutputSink {
  public:
    explicit PageOutputSink(PageOutput output) : output_(output) {}

    bool write(std::int64_t position, std::span<const std::span<const std::byte>> parts) override;

  private:
    PageOutput output_;
};

} // namespace missionfix::web
