#include "link/FrameFeed.h"

#include <utility>

void FrameFeed::frameReceived(const ReceivedFrame& frame) {
    tally_.add(frame.record);
    // Taken before the lock: a reader copying the newest frame waits no longer than a pointer swap.
    std::shared_ptr<const std::vector<unsigned char>> bytes = frame.jpeg;
    long sequence = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        newest_.sequence += 1;
        sequence = newest_.sequence;
        newest_.record = frame.record;
        newest_.tally = tally_;
        newest_.jpeg.swap(bytes);
    }
    fed_.notify_all();
    if (!everyFrameReaders_.empty()) {
        FedFrame fed{sequence, frame.record, tally_, frame.jpeg};
        for (const EveryFrameReader& reader : everyFrameReaders_) reader(fed);
    }
    // The previous frame's bytes are let go here, outside the lock, unless a reader still holds them.
}

FedFrame FrameFeed::newest() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return newest_;
}

FedFrame FrameFeed::waitNewer(long after, std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock<std::mutex> lock(mutex_);
    fed_.wait_until(lock, deadline, [&] { return closed_ || newest_.sequence > after; });
    return newest_;
}

void FrameFeed::close() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }
    fed_.notify_all();
}

bool FrameFeed::closed() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return closed_;
}
