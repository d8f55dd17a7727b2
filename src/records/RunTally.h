#pragma once

#include "records/FrameSink.h"
#include "records/frameRecord.h"

// The counts and distance range of the run, for the summary (--summary). Called by the
// receiving thread, blocks on nothing; main reads it once the receiving thread has ended.
class RunTally : public FrameSink {
public:
    void frameReceived(const ReceivedFrame& frame) override { tally_.add(frame.record); }
    void frameDropped() override { ++tally_.dropped; }

    const FrameTally& tally() const { return tally_; }

private:
    FrameTally tally_;
};
