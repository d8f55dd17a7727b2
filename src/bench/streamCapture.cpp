#include "bench/streamCapture.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "bench/FrameCounter.h"
#include "link/StopSignal.h"

namespace {
bool writeAll(int out, const unsigned char* bytes, std::size_t length, std::string& error) {
    while (length > 0) {
        ssize_t written = ::write(out, bytes, length);
        if (written == -1 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            error = std::string("write to the capture file failed: ") + std::strerror(errno);
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}
}  // namespace

CaptureResult captureStream(int device, int out, const StopSignal& stop, std::optional<long> frameLimit) {
    CaptureResult result;
    FrameCounter counter(frameLimit);
    // Larger than a packet: a capture keeps every byte whatever the reads look like.
    std::array<unsigned char, 4096> buffer;
    while (!counter.done() && waitForInput(device, &stop)) {
        ssize_t count = ::read(device, buffer.data(), buffer.size());
        if (count == -1 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            result.error = std::string("read from the device failed: ") +
                           (count == 0 ? "end of file" : std::strerror(errno));
            break;
        }
        std::size_t kept = counter.take(buffer.data(), static_cast<std::size_t>(count));
        if (!writeAll(out, buffer.data(), kept, result.error)) {
            break;
        }
        result.bytes += kept;
    }
    result.frames = counter.frames();
    return result;
}
