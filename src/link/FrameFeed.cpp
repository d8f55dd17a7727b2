#include "link/FrameFeed.h"

#include <utility>

void FrameFeed::feed(const FrameRecord& record, const FrameTally& tally, std::vector<unsigned char>&& jpeg) {
    // Built before the lock: a reader copying the newest frame waits no longer than a pointer swap.
    auto bytes = std::make_shared<const std::vector<unsigned char>>(std::move(jpeg));
    std::shared_ptr<const std::vector<unsigned char>> forReaders =
        everyFrameReaders_.empty() ? nullptr : bytes;
    long sequence = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        newest_.sequence += 1;
        sequence = newest_.sequence;
        newest_.record = record;
        newest_.tally = tally;
        newest_.jpeg.swap(bytes);
    }
    fed_.notify_all();
    if (!everyFrameReaders_.empty()) {
        FedFrame fed{sequence, record, tally, std::move(forReaders)};
        for (const EveryFrameReader& reader : everyFrameReaders_) reader(fed);
    }
    // The previous frame's bytes are freed here, outside the lock, unless a reader still holds them.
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
