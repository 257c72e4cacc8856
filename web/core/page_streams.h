// The page's streams: the mission and the two outputs as the core's TStream, over the few
// things the page's worker (web/page/worker/) can do for them, so that the page needs no file
// system, and so that what decides which bytes go where is C++, run by the unit tests too:
//
// - the mission is read forward from the browser's File, in pieces asked ahead of the one read
//   (ReadAheadStream over a MissionSource);
// - each output is held in pieces, written and read back at positions; a long one hands its
//   older pieces over while it is written, and the rest when it is closed, so that the worker's
//   memory stays bounded whatever the mission (HandOverStream over an OutputSink).
//
// How many pieces of which size, for a mission of a given size, is shapeFor's.
#pragma once

#include "stream/stream.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace missionfix::web {

// The mission's reading: pieces of pieceSize, `ahead` of them asked before the core needs them
// (while the core reads one, the page fills the others).
struct ReadAhead {
    std::size_t pieceSize;
    unsigned ahead;
};

// An output's pieces: the first is held until the output is closed (the repaired copy's size
// field is written last); of those after it, at most piecesHeld whole ones are held besides the
// one being written, and when one more is whole the oldest piecesPerHandOver are handed over
// at once (each hand-over costs the browser a Blob). The core never goes back to what was
// handed over: it reads back only the repaired copy's last 1.3 MiB, for the picture, which
// the pieces held must hold (piecesHeld + 1 - piecesPerHandOver whole pieces at the least).
struct HandOver {
    std::size_t pieceSize;
    unsigned piecesHeld;
    unsigned piecesPerHandOver;
};

struct PageStreamShape {
    ReadAhead reading;
    HandOver outputs;
};

inline constexpr std::size_t kMebibyte = 1024 * 1024;
// The largest mission the page takes. The worker's memory does not grow with the mission, but
// the browser keeps the repaired copy, about as large, until the page lets it go.
inline constexpr std::int64_t kLargestMission = 512 * static_cast<std::int64_t>(kMebibyte);

// A typical mission, and any up to 64 MiB: its outputs held whole until they are closed (handing
// pieces over while the mission is still read slowed the reading more than it saved: the
// browser takes in both at once).
inline constexpr PageStreamShape kShape{{kMebibyte, 4}, {4 * kMebibyte, 16, 8}};
// A mission whose repaired copy (about as large) would be handed over while it is written with
// kShape's pieces: from kShape's first hand-over on.
inline constexpr std::int64_t kLargeMission =
    static_cast<std::int64_t>((kShape.outputs.piecesHeld + 2) * kShape.outputs.pieceSize);
// Such a mission reads further ahead, so that the page goes on reading while the worker hands
// pieces over (with four ahead, the core of a large mission waits for the page), and holds fewer
// pieces, which more than pays for the buffers.
inline constexpr PageStreamShape kLargeShape{{kMebibyte, 16}, {4 * kMebibyte, 8, 8}};

// Where the outputs go: Blobs, or files written in place. A file takes a hand-over while the
// mission is read as cheaply as at the end, and the worker then holds less: its outputs are
// handed over as they are written, whatever the mission (faster so in Firefox: make bench-web).
enum class Sinks { blobs, files };
inline constexpr HandOver kFileOutputs = kLargeShape.outputs;

constexpr PageStreamShape shapeFor(std::int64_t missionSize, Sinks sinks = Sinks::blobs) {
    PageStreamShape shape = missionSize >= kLargeMission ? kLargeShape : kShape;
    if (sinks == Sinks::files) {
        shape.outputs = kFileOutputs;
    }
    return shape;
}

// Where the mission's bytes come from: the page reads the browser's File for the worker.
class MissionSource {
  public:
    virtual ~MissionSource() = default;

    // Starts reading `length` bytes of the mission from `offset` into `slot` (below the
    // ReadAhead's `ahead`); answers at once.
    virtual void ask(unsigned slot, std::int64_t offset, std::size_t length) = 0;
    // Waits until the piece asked into `slot` has come, and copies it into `into`, as long as
    // was asked; answers how many bytes came (fewer only where the file ended), or nothing when
    // the page could not read them.
    virtual std::optional<std::size_t> take(unsigned slot, std::span<std::byte> into) = 0;
};

// The mission of `size` bytes, read forward from its start. A read the source fails, or one
// past what it gives, moves nothing (the core's "Stream read error"); a seek backwards is an
// EReadError, one forward reads and drops the bytes between.
class ReadAheadStream final : public TStream {
  public:
    ReadAheadStream(MissionSource& source, std::int64_t size, ReadAhead shape);

    std::size_t read(void* buffer, std::size_t count) override;
    // Never written: moves nothing.
    std::size_t write(const void* buffer, std::size_t count) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override { return size_; }

  private:
    std::int64_t pieceCount() const;
    std::size_t lengthOfPiece(std::int64_t index) const;
    void askPiece(std::int64_t index);
    bool takeNextPiece();
    // Moves count bytes into buffer, or past them for a null buffer.
    std::size_t take(std::byte* buffer, std::size_t count);

    MissionSource& source_;
    std::int64_t size_;
    ReadAhead shape_;
    std::vector<std::byte> piece_; // the piece read from, made with the first
    std::int64_t pieceStart_ = 0;
    std::size_t pieceLength_ = 0;
    std::int64_t piecesTaken_ = 0;
    bool ended_ = false; // a read failed, or the file ended before its size
    std::int64_t position_ = 0;
};

// Where an output goes: the worker's Blob of pieces, or a file of the page's own.
class OutputSink {
  public:
    virtual ~OutputSink() = default;

    // Takes the output's bytes from `position` on, the parts laid end to end; answers false
    // when it cannot keep them. The bytes are the sink's to copy during the call only.
    virtual bool write(std::int64_t position,
                       std::span<const std::span<const std::byte>> parts) = 0;
};

// An output whose file cannot be created (a folder of its name, say): its first hand-over is
// the EFCreateError of the message, as the program's creating it would be. The worker knows so
// before the run, where the program would learn it only when it comes to create the file.
class RefusingSink final : public OutputSink {
  public:
    explicit RefusingSink(std::string message) : message_(std::move(message)) {}

    bool write(std::int64_t position, std::span<const std::span<const std::byte>> parts) override;

  private:
    std::string message_;
};

// An output, empty at first, written and read at any position it still holds (see HandOver):
// a read or write in what was handed over moves nothing, as a stream's that cannot; a write
// past the end leaves zeros between, as a file does. Every byte reaches the sink exactly once:
// the older pieces while written, then at close those still held, then the first piece.
class HandOverStream final : public TStream {
  public:
    HandOverStream(OutputSink& sink, HandOver shape);

    std::size_t read(void* buffer, std::size_t count) override;
    std::size_t write(const void* buffer, std::size_t count) override;
    std::int64_t seek(std::int64_t offset, SeekOrigin origin) override;
    std::int64_t size() override { return size_; }
    // Hands what is held to the sink; an EWriteError when the sink refused any of the output.
    // After it the stream moves nothing.
    void close() override;

    // The pieces held in memory now, for the tests of the bound.
    std::size_t piecesHeld() const;

  private:
    bool handedOver(std::size_t index) const { return index >= 1 && index < handedUpTo_; }
    // The piece the position is in, where in it, and how much of count is left in it.
    struct Place {
        std::size_t index, within, count;
    };
    Place placeOf(std::int64_t position, std::size_t count) const;
    std::byte* pieceAt(std::size_t index);
    // Writes count bytes from buffer at the position, or zeros for a null buffer.
    std::size_t put(const std::byte* buffer, std::size_t count);
    void handOverOldPieces();
    // Hands the pieces [first, last) to the sink and lets them go.
    void handOver(std::size_t first, std::size_t last);

    OutputSink& sink_;
    HandOver shape_;
    std::vector<std::unique_ptr<std::byte[]>> pieces_;
    std::size_t handedUpTo_ = 1; // pieces 1 to handedUpTo_ - 1 were handed over
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    bool refused_ = false; // the sink refused a hand-over
    bool closed_ = false;
};

} // namespace missionfix::web
