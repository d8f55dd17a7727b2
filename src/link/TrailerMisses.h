#pragma once

// Keeps a head that sends no trailer behind its frames from being reported at its frame rate:
// told once when it starts, with the frame it starts at, and once when a trailer comes again or
// the run ends, with the count of frames that kept the last distance. Used by the receiving
// thread alone, and by main once that thread has ended.
class TrailerMisses {
public:
    // A frame has had its trailer read; `missed`: no byte of it came within `waitMilliseconds`.
    void frameEnded(bool missed, int waitMilliseconds);

    // The viewer ends: a run of misses still going is told with its count.
    void end();

private:
    long frame_ = 0;  // number of the frame, as in the CSV file's frame column
    long count_ = 0;  // frames without a trailer since the last one that had one
};
