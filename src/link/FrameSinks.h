#pragma once

#include <vector>

#include "records/FrameSink.h"

// The outputs the receiver hands each frame to, in the order they were added. Set before frames
// are received, then used by the receiving thread alone; the outputs are not owned and must
// outlive it.
class FrameSinks {
public:
    void add(FrameSink* sink) { sinks_.push_back(sink); }
    bool empty() const { return sinks_.empty(); }

    void received(const ReceivedFrame& frame) const {
        for (FrameSink* sink : sinks_) sink->frameReceived(frame);
    }
    void dropped() const {
        for (FrameSink* sink : sinks_) sink->frameDropped();
    }

private:
    std::vector<FrameSink*> sinks_;
};
