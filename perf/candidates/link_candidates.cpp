// The cost of the device side per frame on a pty with the stream already queued: one read of
// at most 64 bytes per packet, with and without the poll on the device and a stop eventfd
// that the receiver makes before every read; and the copies and allocations around a frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "link/Packet.h"
#include "support/syntheticJpeg.h"

namespace {

struct PtyPair {
    int master = -1;
    int slave = -1;
    PtyPair() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master);
        unlockpt(master);
        slave = ::open(ptsname(master), O_RDWR | O_NOCTTY);
        termios tty{};
        tcgetattr(slave, &tty);
        cfmakeraw(&tty);
        tcsetattr(slave, TCSANOW, &tty);
    }
    ~PtyPair() {
        ::close(slave);
        ::close(master);
    }
};

// Reads `bytes` bytes queued in the pty in packets; `withPoll` adds the receiver's poll.
void readQueued(benchmark::State& state, bool withPoll) {
    PtyPair pty;
    int stop = eventfd(0, EFD_CLOEXEC);
    constexpr std::size_t queued = 4096;  // what one pty write hands on at a time
    std::vector<unsigned char> chunk(queued, 0x55);
    Packet packet;
    long packets = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (::write(pty.master, chunk.data(), chunk.size()) != static_cast<ssize_t>(chunk.size())) {
            state.SkipWithError("write to pty");
            break;
        }
        state.ResumeTiming();
        std::size_t got = 0;
        while (got < queued) {
            if (withPoll) {
                pollfd waits[2] = {{pty.slave, POLLIN, 0}, {stop, POLLIN, 0}};
                ::poll(waits, 2, -1);
            }
            packet.fill(0);
            ssize_t n = ::read(pty.slave, packet.data(), packet.size());
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
            ++packets;
        }
    }
    ::close(stop);
    state.SetItemsProcessed(packets);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(queued));
}
void BM_PtyRead64(benchmark::State& state) { readQueued(state, false); }
void BM_PtyPollThenRead64(benchmark::State& state) { readQueued(state, true); }
BENCHMARK(BM_PtyRead64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PtyPollThenRead64)->Unit(benchmark::kMicrosecond);

// A frame grown by 64-byte appends in a new vector each time (as the receiver assembles it),
// then copied into its slot (the publication).
void BM_GrowNewFrameAndCopyToSlot(benchmark::State& state) {
    Bytes jpeg = syntheticJpeg(640, 480);
    Bytes slot;
    for (auto _ : state) {
        Bytes frame;
        for (std::size_t at = 0; at < jpeg.size(); at += packetSize) {
            std::size_t n = std::min(packetSize, jpeg.size() - at);
            frame.insert(frame.end(), jpeg.data() + at, jpeg.data() + at + n);
        }
        slot = frame;
        benchmark::DoNotOptimize(slot.data());
    }
    state.counters["frame_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_GrowNewFrameAndCopyToSlot)->Unit(benchmark::kMicrosecond);

// The same appends into a vector that keeps its capacity from frame to frame, and the slot
// taken by a swap instead of a copy.
void BM_ReuseFrameAndSwapIntoSlot(benchmark::State& state) {
    Bytes jpeg = syntheticJpeg(640, 480);
    Bytes frame, slot;
    for (auto _ : state) {
        frame.clear();
        for (std::size_t at = 0; at < jpeg.size(); at += packetSize) {
            std::size_t n = std::min(packetSize, jpeg.size() - at);
            frame.insert(frame.end(), jpeg.data() + at, jpeg.data() + at + n);
        }
        slot.swap(frame);
        benchmark::DoNotOptimize(slot.data());
    }
    state.counters["frame_bytes"] = static_cast<double>(jpeg.size());
}
BENCHMARK(BM_ReuseFrameAndSwapIntoSlot)->Unit(benchmark::kMicrosecond);

}  // namespace
