#pragma once

#include <chrono>
#include <string>

#include "records/frameRecord.h"

// Stamps each frame received with the moments of its reception and its number in the run, the
// fields that its CSV row and its place in a recording share. Receiving thread only.
class ReceptionClock {
public:
    // The run's start is now: each frame's seconds count from here.
    ReceptionClock();

    // The record of the frame received now, with its distance and the name it was saved under
    // (empty when not saved). Numbers the frames 0, 1, 2, ...
    FrameRecord stamp(int distance, bool distanceFresh, const std::string& savedFile);

private:
    std::chrono::steady_clock::time_point start_;
    long frames_ = 0;
};
