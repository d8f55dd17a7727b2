#pragma once

#include <chrono>
#include <cstddef>

// When the line is empty while a frame's body arrives, how long the receiver lets it fill
// before its next read. A head on a full-speed USB line delivers a 64-byte packet about every
// 64 us, and each one would otherwise wake the receiver once; while the frame is plainly far
// from its end, one wake can take many packets instead. Near the expected end, or when the
// line comes faster than a wake is worth, the receiver waits for the next byte as before, so
// the frame's last bytes and its trailer are read the moment they come.
//
// The expected size is the previous frame's: a camera's frames change size slowly. The nap is
// the time the line takes, at the pace it has kept in this frame, to bring a quarter of what
// is still expected (at most 2 KiB), and never longer than maxNapNs. Pure: the caller gives the
// times. One per frame, on the receiving thread.
class FramePacing {
public:
    static constexpr long maxNapNs = 3'000'000;
    // A line that brings 2 KiB in less than this is no steady head but a flood: a nap there
    // would only hold up the writer while the line's buffer is full.
    static constexpr long minNapNs = 500'000;
    static constexpr std::size_t maxNapBytes = 2048;
    // Enough of the frame to tell the line's pace from.
    static constexpr std::size_t paceFromBytes = 512;

    explicit FramePacing(std::size_t expectedBytes) : expected_(expectedBytes) {}

    // The frame holds `bytes` at `nowNs`; the first call with bytes starts its clock, and so
    // does one with fewer bytes than before (the frame was dropped and another began).
    void received(std::size_t bytes, long long nowNs);
    // The line is empty at `nowNs`: nanoseconds to let it fill, 0 to wait for its next byte.
    // A nap that brought nothing is not repeated until bytes come again: a head that pauses
    // mid-frame is waited for on the line itself.
    long napFor(long long nowNs);

private:
    std::size_t expected_;
    std::size_t received_ = 0;
    long long firstByteNs_ = -1;
    bool napped_ = false;
};

// The clock the pacing is given its times in.
inline long long monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
