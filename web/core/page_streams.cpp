// The page's streams (see page_streams.h). Nothing here knows the browser: the worker's side is
// reached through MissionSource and OutputSink (page_imports.cpp in the page).
#include "web/core/page_streams.h"

#include "stream/errors.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace missionfix::web {

namespace {

// The target of a seek, from the stream's position and size.
std::int64_t seekTarget(std::int64_t offset, SeekOrigin origin, std::int64_t position,
                        std::int64_t size) {
    switch (origin) {
    case SeekOrigin::beginning:
        return offset;
    case SeekOrigin::current:
        return position + offset;
    case SeekOrigin::end:
        break;
    }
    // The offset from the end is normally zero or negative: size 100 and offset -8 give 92.
    return size + offset;
}

// What is left of count bytes before `end`, from position.
std::size_t countBefore(std::int64_t end, std::int64_t position, std::size_t count) {
    // A position past the end, which a seek may leave, must count as nothing left; unclamped, the
    // negative difference would turn into a huge unsigned number. With end 100 and count 64,
    // position 90 gives 10 and position 120 gives 0.
    const auto left = static_cast<std::uint64_t>(std::max<std::int64_t>(0, end - position));
    return static_cast<std::size_t>(std::min<std::uint64_t>(count, left));
}

} // namespace

ReadAheadStream::ReadAheadStream(MissionSource& source, std::int64_t size, ReadAhead shape)
    : source_(source), size_(std::max<std::int64_t>(0, size)), shape_(shape) {
    // Both are divisors below: pieceCount divides by the piece size and askPiece takes the index
    // modulo `ahead`.
    assert(shape.pieceSize > 0 && shape.ahead > 0);
    // The page starts reading at once, before the core's first read.
    for (std::int64_t index = 0; index < std::min<std::int64_t>(shape.ahead, pieceCount());
         ++index) {
        askPiece(index);
    }
}

std::int64_t ReadAheadStream::pieceCount() const {
    const auto pieceSize = static_cast<std::int64_t>(shape_.pieceSize);
    // Rounded up, so that a shorter last piece counts: 250 bytes in pieces of 100 are 3 pieces,
    // and an empty file has none.
    return (size_ + pieceSize - 1) / pieceSize;
}

std::size_t ReadAheadStream::lengthOfPiece(std::int64_t index) const {
    const std::int64_t start = index * static_cast<std::int64_t>(shape_.pieceSize);
    return countBefore(size_, start, shape_.pieceSize);
}

// The slots form a ring: with `ahead` 3, piece 5 uses slot 2, as piece 2 did. takeNextPiece works
// out the same slot, and asks for a slot's next piece only after taking the one before.
void ReadAheadStream::askPiece(std::int64_t index) {
    source_.ask(static_cast<unsigned>(index % shape_.ahead),
                index * static_cast<std::int64_t>(shape_.pieceSize), lengthOfPiece(index));
}

// The next piece, in order, into piece_; its slot is asked for the piece `ahead` further on.
// False once no piece comes any more.
bool ReadAheadStream::takeNextPiece() {
    if (ended_ || piecesTaken_ >= pieceCount()) {
        return false;
    }
    // Allocated at the first read and then reused for each piece.
    if (piece_.empty()) {
        piece_.resize(shape_.pieceSize);
    }
    const std::size_t asked = lengthOfPiece(piecesTaken_);
    const std::optional<std::size_t> came = source_.take(
        static_cast<unsigned>(piecesTaken_ % shape_.ahead), std::span(piece_.data(), asked));
    // A failed read and an empty one both end the stream for good. read then answers a short
    // count, while a forward seek throws.
    if (!came || *came == 0) {
        ended_ = true;
        return false;
    }
    pieceStart_ = piecesTaken_ * static_cast<std::int64_t>(shape_.pieceSize);
    // Limited to what was asked, so that later copies stay within piece_ whatever number the
    // source answers.
    pieceLength_ = std::min(*came, asked);
    // A file that ends before the size it had when chosen: what came is read, then nothing.
    ended_ = pieceLength_ < asked;
    ++piecesTaken_;
    // piecesTaken_ already counts the piece just taken, so this one falls into the slot it freed:
    // with `ahead` 3, taking piece 0 asks for piece 3 in slot 0.
    const std::int64_t next = piecesTaken_ - 1 + shape_.ahead;
    if (!ended_ && next < pieceCount()) {
        askPiece(next);
    }
    return true;
}

// Serves both read and seek: a null buffer moves the position and drops the bytes. The answer is
// below the count only at the file's end or when no more pieces come.
std::size_t ReadAheadStream::take(std::byte* buffer, std::size_t count) {
    count = countBefore(size_, position_, count);
    std::size_t moved = 0;
    while (moved < count) {
        const std::int64_t pieceEnd = pieceStart_ + static_cast<std::int64_t>(pieceLength_);
        if (position_ >= pieceEnd && !takeNextPiece()) {
            break;
        }
        // The piece's end is worked out again because takeNextPiece may have replaced the piece
        // since pieceEnd was set.
        const std::size_t n = countBefore(pieceStart_ + static_cast<std::int64_t>(pieceLength_),
                                          position_, count - moved);
        if (buffer != nullptr) {
            std::memcpy(buffer + moved,
                        piece_.data() + static_cast<std::size_t>(position_ - pieceStart_), n);
        }
        position_ += static_cast<std::int64_t>(n);
        moved += n;
    }
    return moved;
}

std::size_t ReadAheadStream::read(void* buffer, std::size_t count) {
    return take(static_cast<std::byte*>(buffer), count);
}

std::size_t ReadAheadStream::write(const void*, std::size_t) {
    return 0;
}

std::int64_t ReadAheadStream::seek(std::int64_t offset, SeekOrigin origin) {
    const std::int64_t target = seekTarget(offset, origin, position_, size_);
    if (target < 0) {
        return position_;
    }
    // Only the current piece is kept and the source is read in order, so going back is refused,
    // even within that piece.
    if (target < position_) {
        throw EReadError();
    }
    // Forward: the bytes between are read and dropped, up to the end; a target past the end is
    // kept as the position, as a file's is.
    const std::size_t skipped = countBefore(std::min(target, size_), position_, SIZE_MAX);
    if (take(nullptr, skipped) != skipped) {
        throw EReadError();
    }
    // Changes something only for a target past the end, since take has already moved the position
    // up to the size; reads from there give 0 bytes.
    position_ = target;
    return position_;
}

// Throwing instead of answering false carries the sink's own message out through the stream's
// write or close.
bool RefusingSink::write(std::int64_t, std::span<const std::span<const std::byte>>) {
    throw EFCreateError(message_);
}

// The last condition keeps unfinished pieces from being handed over early: handOverOldPieces
// starts once more than piecesHeld whole pieces follow handedUpTo_, so a hand-over of up to
// piecesHeld + 1 finds them all whole.
HandOverStream::HandOverStream(OutputSink& sink, HandOver shape) : sink_(sink), shape_(shape) {
    assert(shape.pieceSize > 0 && shape.piecesPerHandOver > 0 &&
           shape.piecesPerHandOver <= shape.piecesHeld + 1);
}

std::size_t HandOverStream::piecesHeld() const {
    return static_cast<std::size_t>(std::count_if(
        pieces_.begin(), pieces_.end(), [](const auto& piece) { return piece != nullptr; }));
}

std::byte* HandOverStream::pieceAt(std::size_t index) {
    if (pieces_.size() <= index) {
        pieces_.resize(index + 1);
    }
    if (!pieces_[index]) {
        // Not zeroed: every byte of a piece below the size was written, zeros included.
        pieces_[index] = std::unique_ptr<std::byte[]>(new std::byte[shape_.pieceSize]);
    }
    return pieces_[index].get();
}

// Splits a transfer at piece boundaries: with pieces of 100, position 250 and count 80 give piece
// 2, offset 50 and 50 bytes; the next round puts the other 30 at the start of piece 3.
HandOverStream::Place HandOverStream::placeOf(std::int64_t position, std::size_t count) const {
    const auto pieceSize = static_cast<std::int64_t>(shape_.pieceSize);
    const auto within = static_cast<std::size_t>(position % pieceSize);
    return {static_cast<std::size_t>(position / pieceSize), within,
            std::min(count, shape_.pieceSize - within)};
}

std::size_t HandOverStream::put(const std::byte* buffer, std::size_t count) {
    std::size_t moved = 0;
    while (moved < count && !refused_) {
        const auto [index, within, n] = placeOf(position_, count - moved);
        // The memory of a handed-over piece is released, so its bytes can no longer be changed and
        // the write stops short.
        if (handedOver(index)) {
            break;
        }
        std::byte* into = pieceAt(index) + within;
        if (buffer != nullptr) {
            std::memcpy(into, buffer + moved, n);
        } else {
            std::memset(into, 0, n);
        }
        moved += n;
        position_ += static_cast<std::int64_t>(n);
        size_ = std::max(size_, position_);
        // Done after each piece's share rather than at the end, so that one large write does not
        // pile up all its pieces in memory.
        handOverOldPieces();
    }
    return moved;
}

void HandOverStream::handOverOldPieces() {
    const auto whole =
        static_cast<std::size_t>(size_ / static_cast<std::int64_t>(shape_.pieceSize));
    // With 4 pieces held, 2 per hand-over and handedUpTo_ at 1, nothing goes until 6 pieces are
    // whole; then pieces 1 and 2 go and handedUpTo_ becomes 3.
    while (!refused_ && whole > handedUpTo_ + shape_.piecesHeld) {
        handOver(handedUpTo_, handedUpTo_ + shape_.piecesPerHandOver);
        handedUpTo_ += shape_.piecesPerHandOver;
    }
}

// Hands over pieces `first` to `last` - 1 in one call. The spans point into the pieces, so these
// are released only after the sink returns, and also when it refuses. Their entries stay as null,
// which keeps the later indices valid.
void HandOverStream::handOver(std::size_t first, std::size_t last) {
    std::vector<std::span<const std::byte>> parts;
    for (std::size_t index = first; index < last; ++index) {
        const std::int64_t start = static_cast<std::int64_t>(index * shape_.pieceSize);
        parts.emplace_back(pieces_[index].get(), countBefore(size_, start, shape_.pieceSize));
    }
    if (!sink_.write(static_cast<std::int64_t>(first * shape_.pieceSize), parts)) {
        refused_ = true;
    }
    for (std::size_t index = first; index < last; ++index) {
        pieces_[index].reset();
    }
}

std::size_t HandOverStream::write(const void* buffer, std::size_t count) {
    if (closed_ || refused_) {
        return 0;
    }
    // A seek past the end leaves a gap, filled with zeros before the data: size 10 and position 25
    // put 15 zeros first, which brings the position back to 25.
    if (position_ > size_) {
        const std::int64_t target = position_;
        const auto zeros = static_cast<std::size_t>(target - size_);
        position_ = size_;
        if (put(nullptr, zeros) != zeros) {
            return 0;
        }
    }
    return put(static_cast<const std::byte*>(buffer), count);
}

std::size_t HandOverStream::read(void* buffer, std::size_t count) {
    auto* into = static_cast<std::byte*>(buffer);
    count = countBefore(size_, position_, count);
    std::size_t moved = 0;
    while (moved < count && !closed_) {
        const auto [index, within, n] = placeOf(position_, count - moved);
        // Handed-over bytes cannot be read back, so the read ends short here.
        if (handedOver(index)) {
            break;
        }
        std::memcpy(into + moved, pieces_[index].get() + within, n);
        moved += n;
        position_ += static_cast<std::int64_t>(n);
    }
    return moved;
}

std::int64_t HandOverStream::seek(std::int64_t offset, SeekOrigin origin) {
    const std::int64_t target = seekTarget(offset, origin, position_, size_);
    // A target past the end is accepted without growing the output; only a later write fills the
    // gap. A negative one leaves the position as it was.
    if (target >= 0) {
        position_ = target;
    }
    return position_;
}

void HandOverStream::close() {
    if (closed_) {
        return;
    }
    // Set before the sink is called, so that a second close hands nothing over again even if the
    // first one threw.
    closed_ = true;
    const std::size_t last = pieces_.size();
    // An output without a single byte makes no call to the sink.
    if (!refused_ && last > 0) {
        // Nothing handed over yet: the whole output at once, a typical mission's one Blob.
        if (handedUpTo_ == 1) {
            handOver(0, last);
        } else {
            // The remaining pieces go first and piece 0 last, so the sink gets position 0 after
            // higher positions. The check avoids a call with no parts when all later pieces are
            // already gone.
            if (handedUpTo_ < last) {
                handOver(handedUpTo_, last);
            }
            if (!refused_) {
                handOver(0, 1);
            }
        }
    }
    pieces_.clear();
    // Also reports a refusal met during an earlier write, which showed there only through the
    // counts.
    if (refused_) {
        throw EWriteError();
    }
}

} // namespace missionfix::web
