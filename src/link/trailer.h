#pragma once

#include <array>
#include <cstddef>

// After each frame the head sends its distance as a run of 4-byte records FF 69 H L, distance
// H * 256 + L in millimetres. The receiver looks at the first 12 bytes behind the end marker.
inline constexpr std::size_t trailerWindowSize = 12;
using TrailerWindow = std::array<unsigned char, trailerWindowSize>;

// How long the line may stay quiet behind a frame before its trailer window ends with what has
// arrived. A full-speed USB head hands over a packet at least every millisecond while it sends,
// so a longer pause means it has finished. 20 ms leaves room for a busy desktop that is late to
// pass the bytes on (5 ms cut trailers short under a load of twice the cores), and is still
// well under the 33 ms between two frames at 30 per second: a head that sends a short trailer,
// or none, has its frame published before its next frame begins.
inline constexpr int trailerQuietMilliseconds = 20;

// The distance of the last record in the window that the FF 69 of a further record follows,
// or `previous` when no record is followed so. A record with nothing behind it may have been
// cut short by the read, so it is never taken.
int distanceFromWindow(const TrailerWindow& window, int previous);

// The same, also telling whether a record was accepted (the distance is the window's own) or
// `previous` was held.
int distanceFromWindow(const TrailerWindow& window, int previous, bool& accepted);

// Fills the trailer window from the bytes behind a frame's end marker, from as many reads as it
// takes. Pure: it does no I/O. The window ends once it is full, where the next frame's start
// marker FF D8 begins, or when the caller ends it (the line went quiet, the head went away).
// The bytes it does not use begin the next frame's search.
class TrailerCollector {
public:
    // Takes bytes into the window until it ends; returns how many it used.
    std::size_t take(const unsigned char* bytes, std::size_t length);
    // Ends the window with what it holds.
    void end();

    bool ended() const { return ended_; }
    std::size_t missing() const { return trailerWindowSize - filled_; }
    // The window, zero behind the bytes it holds.
    const TrailerWindow& window() const { return window_; }
    // The window's last byte was FF and left it when it ended: it goes ahead of the unused
    // bytes into the next frame's search, where it may begin a start marker. As the window's
    // last byte it could be part of no accepted record.
    bool leadCarried() const { return leadCarried_; }

private:
    TrailerWindow window_{};
    std::size_t filled_ = 0;
    bool ended_ = false;
    bool leadCarried_ = false;
};
