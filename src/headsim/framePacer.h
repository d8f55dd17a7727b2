#pragma once

#include <chrono>

class StopSignal;

// Spaces frames at a fixed rate on the steady clock. Frames are due at whole periods from the
// start; a head that fell more than one period behind (a slow reader, a pause with no reader)
// starts counting again from now instead of sending a burst to catch up.
class FramePacer {
public:
    // `stop`, when given, ends the waits; not owned.
    FramePacer(int fps, const StopSignal* stop);

    // Waits until the next frame is due; false when a stop was asked for meanwhile.
    bool waitForNextFrame();

private:
    using Clock = std::chrono::steady_clock;
    Clock::duration period_;
    Clock::time_point due_;
    const StopSignal* stop_;
};
