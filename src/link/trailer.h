#pragma once

#include <array>
#include <cstddef>

// After each frame the head sends its distance as a run of 4-byte records FF 69 H L, distance
// H * 256 + L in millimetres. The receiver looks at the first 12 bytes behind the end marker.
inline constexpr std::size_t trailerWindowSize = 12;
using TrailerWindow = std::array<unsigned char, trailerWindowSize>;

// How long the window waits for the first byte behind a frame. A head may read its distance
// sensor only once it has sent the picture, and a laser triangulation reading takes 10 to
// 100 ms, so the trailer's first byte can come well after the end marker. A head that sends no
// trailer at all has its frames published this late, unless its next frame ends the wait.
inline constexpr int trailerStartMilliseconds = 1000;

// How long the line may stay quiet inside a trailer that has begun before the window ends with
// what has arrived. A full-speed USB head hands over a packet at least every millisecond while it
// sends, so a longer pause means it has finished: a trailer of fewer than 3 records never fills
// the window and waits this long. 20 ms leaves room for a busy desktop that is late to pass the
// bytes on (5 ms cut trailers short under a load of twice the cores), and is still well under
// the 33 ms between two frames at 30 per second.
inline constexpr int trailerQuietMilliseconds = 20;

// The distance of the last record in the window that the FF 69 of a further record follows,
// or `previous` when no record is followed so. A record with nothing behind it may have been
// cut short by the read, so it is never taken.
int distanceFromWindow(const TrailerWindow& window, int previous);

// The same, also telling whether a record was accepted (the distance is the window's own) or
// `previous` was held.
int distanceFromWindow(const TrailerWindow& window, int previous, bool& accepted);

// What the trailer read found behind one frame.
struct TrailerReading {
    int distance = 0;  // the frame's own, or the one held from the frames before
    bool own = false;  // a record of this frame's trailer gave it
    // No byte came behind the end marker within the wait for the trailer to begin.
    bool startWaitedOut = false;
    // The head went away before the window gave the frame its own distance, or while the last
    // bytes of the frame or its trailer were read: a file would carry another frame's distance,
    // or bytes with a hole in them.
    bool lineLost = false;
};

// Fills the trailer window from the bytes behind a frame's end marker, from as many reads as it
// takes. Pure: it does no I/O. The window ends once it is full, where the next frame's start
// marker FF D8 begins, or when the caller ends it (the line went quiet, the head went away).
// It reads records, not bytes: the two bytes after FF 69 are a distance whatever they hold, so
// FF D8 ends the window only where a record could begin. The bytes it does not use begin the
// next frame's search.
class TrailerCollector {
public:
    // Takes bytes into the window until it ends; returns how many it used.
    std::size_t take(const unsigned char* bytes, std::size_t length);
    // Ends the window with what it holds.
    void end();

    bool ended() const { return ended_; }
    // A byte behind the end marker has arrived.
    bool begun() const { return filled_ > 0 || leadCarried_; }
    std::size_t missing() const { return trailerWindowSize - filled_; }
    // The window, zero behind the bytes it holds.
    const TrailerWindow& window() const { return window_; }
    // The window's last byte was an FF where a record could begin, and left it when it ended:
    // the next frame's search begins with it pending, since it may begin a start marker. As the
    // window's last byte it could be part of no accepted record.
    bool leadCarried() const { return leadCarried_; }
    // Where the window left the run of records (a phase of findFrameStart): the next search
    // passes over the value bytes of the records that follow.
    int runPhase() const { return phase_; }

private:
    TrailerWindow window_{};
    std::size_t filled_ = 0;
    bool ended_ = false;
    bool leadCarried_ = false;
    // The last byte taken was an FF where a record could begin.
    bool lead_ = false;
    // The trailer begins where a record may begin.
    int phase_ = 0;
};
