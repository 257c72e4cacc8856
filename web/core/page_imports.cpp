// The page's streams over the worker (web/page/worker/core.js, Module.missionfixBridge): the mission's
// source and the outputs' sinks as the three calls the core makes into JavaScript, the two that
// wait (for a piece, for a sink to take bytes) suspending the core (Asyncify). The state of
// the reading and of the outputs is the streams' (page_streams.h); the worker only moves
// buffers and keeps the outputs' bytes.
#include "web/core/page_imports.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <vector>

namespace {

// Starts the page reading `length` bytes of the mission from `offset` into `slot`.
EM_JS(void, missionfix_ask_mission_piece, (unsigned slot, double offset, std::size_t length),
      { Module['missionfixBridge'].askMissionPiece(slot, offset, length); });

// Waits for the piece of `slot` and copies it into the core's memory at `at` (`length` bytes
// asked); answers how many came, or -1 when the page could not read them. The only call that
// suspends the core (Asyncify); a rejection here would leave the core suspended for ever, so
// any failure is a failed read.
EM_ASYNC_JS(double, missionfix_take_mission_piece,
            (unsigned slot, std::byte* at, std::size_t length), {
                try {
                    return await Module['missionfixBridge'].takeMissionPiece(slot, at, length);
                } catch (error) {
                    return -1;
                }
            });

// Hands `count` parts of the output `output` to its sink, laid end to end from `position`, and
// waits until the sink has them (it may still be opening, or writing them): `parts` holds each
// part's address and length in the core's memory, which stays as it is while the core waits.
// Answers 1, or 0 when the sink cannot keep them; a rejection would leave the core suspended for
// ever, so any failure is a refusal.
EM_ASYNC_JS(int, missionfix_write_output,
            (int output, double position, const std::uint32_t* parts, unsigned count), {
                try {
                    const views = [];
                    for (let i = 0; i < count; ++i) {
                        const at = HEAPU32[(parts >> 2) + 2 * i];
                        views.push(HEAPU8.subarray(at, at + HEAPU32[(parts >> 2) + 2 * i + 1]));
                    }
                    return (await Module['missionfixBridge'].writeOutput(output, position, views)) ? 1 : 0;
                } catch (error) {
                    return 0;
                }
            });

} // namespace

namespace missionfix::web {

void PageMissionSource::ask(unsigned slot, std::int64_t offset, std::size_t length) {
    missionfix_ask_mission_piece(slot, static_cast<double>(offset), length);
}

std::optional<std::size_t> PageMissionSource::take(unsigned slot, std::span<std::byte> into) {
    const double came = missionfix_take_mission_piece(slot, into.data(), into.size());
    if (came < 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(came);
}

bool PageOutputSink::write(std::int64_t position,
                           std::span<const std::span<const std::byte>> parts) {
    std::vector<std::uint32_t> addresses;
    addresses.reserve(2 * parts.size());
    for (const std::span<const std::byte> part : parts) {
        addresses.push_back(
            static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(part.data())));
        addresses.push_back(static_cast<std::uint32_t>(part.size()));
    }
    return missionfix_write_output(static_cast<int>(output_), static_cast<double>(position),
                                   addresses.data(), static_cast<unsigned>(parts.size())) == 1;
}

} // namespace missionfix::web
