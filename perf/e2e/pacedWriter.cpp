/*
 * Writes a buffer to a non-blocking line in pieces, sleeping between them until due times all
 * counted from one monotonic start reading, so oversleeping does not add up. A wait that ends
 * other than ready stops the write and is returned.
 */
#include "pacedWriter.h"

#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

constexpr long long nsPerSecond = 1'000'000'000LL;

timespec monotonicNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// Carries into seconds, since clock_nanosleep rejects tv_nsec of a second or more: 900,000,000
// plus 200,000,000 becomes one second and 100,000,000.
timespec later(timespec at, long long ns) {
    long long total = at.tv_nsec + ns;
    at.tv_sec += static_cast<time_t>(total / nsPerSecond);
    at.tv_nsec = static_cast<long>(total % nsPerSecond);
    return at;
}

// The due time is absolute, so resuming after a signal does not lengthen the sleep.
void sleepUntil(const timespec& due) {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {}
}

// One whole piece; the line is non-blocking, so a full queue waits for room.
HeadLine::Wait writePiece(HeadLine& line, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(line.fd(), data, size);
        if (written == -1) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN)
                throw std::runtime_error("write " + line.path() + ": " + std::strerror(errno));
            HeadLine::Wait wait = line.waitWritable();
            if (wait != HeadLine::Wait::ready) return wait;
            continue;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return HeadLine::Wait::ready;
}

}  // namespace

// One nanosecond, because zero would restore the default slack; applies to the calling thread.
void keepTimersExact() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

// Needs chunk and bytesPerMs above zero; with 64 and 1000, the second piece is due 64,000 ns after
// the start.
HeadLine::Wait writePaced(HeadLine& line, const Bytes& bytes, std::size_t chunk, double bytesPerMs) {
    const timespec began = monotonicNow();
    for (std::size_t offset = 0; offset < bytes.size();) {
        const std::size_t end = std::min(bytes.size(), offset + chunk);
        HeadLine::Wait wait = writePiece(line, bytes.data() + offset, end - offset);
        if (wait != HeadLine::Wait::ready) return wait;
        offset = end;
        // No sleep behind the last piece: its write time is the frame's stamp.
        if (offset < bytes.size())
            sleepUntil(later(began, static_cast<long long>(1e6 * static_cast<double>(offset) / bytesPerMs)));
    }
    return HeadLine::Wait::ready;
}
