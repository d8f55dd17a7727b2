#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One frame as a recording keeps it: its JPEG bytes exactly as received (shared with the other
// outputs, never copied), when it was received, and its distance.
struct RecordedFrame {
    std::shared_ptr<const std::vector<unsigned char>> jpeg;
    std::int64_t milliseconds = 0;  // since the start of the run, on a clock that never jumps
    int distance = 0;               // millimetres
    bool distanceFresh = false;     // this frame's own trailer gave the distance
};
