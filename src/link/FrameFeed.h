#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "records/FrameSink.h"
#include "records/frameRecord.h"

// One frame as the feed hands it out: its record (the CSV row's fields), the counts after it, and
// its JPEG bytes exactly as received, shared by every reader without a copy.
struct FedFrame {
    long sequence = 0;  // 1 for the first frame fed, then 2, 3, ...; 0 before any
    FrameRecord record;
    FrameTally tally;
    std::shared_ptr<const std::vector<unsigned char>> jpeg;
};

// The one place where every frame goes after its publication, for whoever reads beside the
// receiver (the HTTP server, a broker link). It holds the newest frame only: a reader that comes
// back late gets the newest one and learns from the sequence how many it missed, so no reader
// ever holds up the receiver. It keeps the run's counts of its own, which /status tells. The
// bytes are shared with the receiver's other outputs, never copied.
class FrameFeed : public FrameSink {
public:
    // Receiving thread: the frame just published becomes the newest, with the counts after it,
    // and every-frame readers are called with it. Blocks on nothing but the feed's lock, which
    // a reader holds only to copy the newest frame.
    void frameReceived(const ReceivedFrame& frame) override;
    // Receiving thread: counted, and told with the next frame's counts.
    void frameDropped() override { ++tally_.dropped; }

    // Any thread: the newest frame, sequence 0 before the first.
    FedFrame newest() const;

    // Any thread: waits until a frame newer than sequence `after` has been fed, the feed is
    // closed, or `deadline` passes; then gives the newest frame (still `after` or older when
    // nothing newer came).
    FedFrame waitNewer(long after, std::chrono::steady_clock::time_point deadline) const;

    // Before frames are fed: a reader that must see every frame, not only the newest (the
    // broker's outbox), is called with each one on the receiving thread, right after it became
    // the newest. It must only queue what it takes and never wait.
    using EveryFrameReader = std::function<void(const FedFrame&)>;
    void addEveryFrameReader(EveryFrameReader reader) { everyFrameReaders_.push_back(std::move(reader)); }

    // Wakes every waiter and keeps them from waiting again: the run is ending.
    void close();
    bool closed() const;

private:
    // The newest frame and the closing; written by feed and close, read by every reader, all
    // under mutex_. fed_ wakes the readers that wait for a newer frame or the closing.
    mutable std::mutex mutex_;
    mutable std::condition_variable fed_;
    FedFrame newest_;
    bool closed_ = false;
    // Set before frames are fed, then used by the receiving thread alone.
    std::vector<EveryFrameReader> everyFrameReaders_;
    // The counts after the last frame; receiving thread alone, copied into newest_ under mutex_.
    FrameTally tally_;
};
