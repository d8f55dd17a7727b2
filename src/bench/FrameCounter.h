#pragma once

#include <cstddef>
#include <optional>

// Counts the frames that pass in a raw stream of the head, a start marker FF D8 followed by an
// end marker FF D9, across any cutting of the stream into reads. With a limit it also finds
// where the capture ends: at the start marker of the frame after the last one wanted, so that
// the last frame keeps its whole distance trailer. Pure: no I/O.
class FrameCounter {
public:
    explicit FrameCounter(std::optional<long> limit = std::nullopt) : limit_(limit) {}

    // Takes the bytes of one read and gives how many of them belong in the capture: all, unless
    // the frame after the limit starts in them. A start marker split over two reads leaves its
    // 0xFF in the earlier one.
    std::size_t take(const unsigned char* bytes, std::size_t length);

    long frames() const { return frames_; }
    // The limit has been reached and the next frame has begun: nothing more is wanted.
    bool done() const { return done_; }

private:
    std::optional<long> limit_;
    int previous_ = -1;  // the last byte taken, -1 before the first
    bool inFrame_ = false;
    long frames_ = 0;
    bool done_ = false;
};
