#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "Child.h"
#include "frames/Bytes.h"

// One frame as the head sends it: the JPEG, then `records` distance records of its own
// distance, after a pause when `pauseBeforeTrailer` is not zero.
struct HeadFrame {
    Bytes jpeg;
    int distance = 0;
    int records = 20;
    std::chrono::milliseconds pauseBeforeTrailer{0};
};

// Distinct frames of 2 to 24 KiB with distinct distances and trailers of 2 to 20 records;
// one frame in `pauseOneIn` (0: none) pauses before its trailer.
class FrameMaker {
public:
    explicit FrameMaker(unsigned seed) : random_(seed) {}
    std::vector<HeadFrame> make(int count, int pauseOneIn = 0);

private:
    std::mt19937 random_;
    int nextDistance_ = 300;
};

// The frames' bytes, pauses left out.
Bytes streamOf(const std::vector<HeadFrame>& frames);

// build/headsim --device /dev/ttyGS0 replaying the frames from a capture file in `folder`.
// send() runs it to its end and fails the test when the run fails; frames with pauses go out
// through headsim's line code in this process instead, with each pause after the driver took
// the frame. start() starts one run of all the frames and leaves it going.
void send(const std::vector<HeadFrame>& frames, const std::filesystem::path& folder);
std::unique_ptr<Child> start(const std::vector<HeadFrame>& frames, const std::filesystem::path& folder);
