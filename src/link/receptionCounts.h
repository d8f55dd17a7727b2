#pragma once

#include <atomic>

// What reception met over the run, beyond the frames' own tally. Written by the receiving
// thread alone, read by any thread (the HTTP server's /metrics); each count on its own.
struct ReceptionCounts {
    std::atomic<long> reconnects{0};     // the head was lost and opening it again began
    std::atomic<long> trailerMisses{0};  // frames behind which no trailer began within its wait
};
