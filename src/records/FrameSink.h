#pragma once

#include <memory>
#include <vector>

#include "records/frameRecord.h"

// One whole frame as the receiver hands it to its outputs: its record (the moments of its
// reception, its number, distance, freshness and saved name, as the CSV row has them) and its
// JPEG bytes exactly as received, shared by every output without a copy.
struct ReceivedFrame {
    FrameRecord record;
    std::shared_ptr<const std::vector<unsigned char>> jpeg;
};

// An output of the frames received beyond saving, the frame slots and the display: the CSV log,
// the summary's tally, the feed for the server and the broker, the recording. The receiver calls
// every output it was given, in the order given, on its own thread, once for each frame and
// once for each frame given up; an output must not block on anything there, so whatever may wait
// (a disk, a pipe, a network) goes through a queue of the output's own.
class FrameSink {
public:
    virtual ~FrameSink() = default;

    // A whole frame was received, after it was saved and published for the display.
    virtual void frameReceived(const ReceivedFrame& frame) = 0;
    // A frame was given up before it was whole.
    virtual void frameDropped() {}
};
