/*
 * Copies a device's bytes to a file, waiting before each read for input or a stop, while a
 * FrameCounter decides where a limited capture ends. A stop leaves the error empty.
 */
#include "bench/streamCapture.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "bench/FrameCounter.h"
#include "os/StopSignal.h"
#include "os/writeAll.h"

CaptureResult captureStream(int device, int out, const StopSignal& stop, std::optional<long> frameLimit) {
    CaptureResult result;
    FrameCounter counter(frameLimit);
    // Larger than a packet: a capture keeps every byte whatever the reads look like.
    std::array<unsigned char, 4096> buffer;
    while (!counter.done() && waitForInput(device, &stop)) {
        ssize_t count = ::read(device, buffer.data(), buffer.size());
        // Nothing was read, so the loop goes back to waiting, where a stop is noticed too.
        if (count == -1 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            result.error = std::string("read from the device failed: ") +
                           (count == 0 ? "end of file" : std::strerror(errno));
            break;
        }
        std::size_t kept = counter.take(buffer.data(), static_cast<std::size_t>(count));
        if (!writeAll(out, buffer.data(), kept)) {
            result.error = std::string("write to the capture file failed: ") + std::strerror(errno);
            break;
        }
        // Counted only after a successful write, whereas the counter has already seen the bytes of
        // a failed one.
        result.bytes += kept;
    }
    result.frames = counter.frames();
    return result;
}
