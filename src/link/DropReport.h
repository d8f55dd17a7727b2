#pragma once

#include <chrono>
#include <cstddef>

#include "link/FrameAssembler.h"

// Tells of the frames dropped while collecting, a line each ("Dropped frame: ..."), but no more
// than a few lines a second of frames cut short by a new start marker: garbage with a start
// marker every few bytes would otherwise print
// megabytes of lines a second and cost more than reading it. The drops held back are told as
// one count once the second is over and a drop comes again, or at the end of the run.
// Receiving thread only.
class DropReport {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int linesPerSecond = 10;

    void dropped(const FrameAssembler::Drop& drop, Clock::time_point now = Clock::now());
    // Tells the drops held back, if any.
    void end();

private:
    Clock::time_point secondStart_{};
    int linesThisSecond_ = 0;
    long heldBack_ = 0;
};
