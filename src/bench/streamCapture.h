#pragma once

#include <cstddef>
#include <optional>
#include <string>

class StopSignal;

struct CaptureResult {
    std::size_t bytes = 0;
    long frames = 0;
    std::string error;  // empty unless the device or the file failed; then the capture ended
};

// Copies what the device delivers, byte for byte, to the file descriptor `out` until a stop is
// requested or, with a limit, until that many frames have passed (see FrameCounter).
CaptureResult captureStream(int device, int out, const StopSignal& stop, std::optional<long> frameLimit);
