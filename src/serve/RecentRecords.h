#pragma once

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "records/frameRecord.h"

// The records of the frames received over the last 10 s, which the page's chart covers: sent
// along with the page, so that its chart is full from the moment it opens instead of filling as
// the events come. Fed on the receiving thread with every frame (it only copies a short text);
// read on the server's loop thread for each page; both under the mutex.
class RecentRecords {
public:
    static constexpr std::chrono::seconds span{10};

    // Receiving thread: the frame just received. Records older than `span` before it go.
    void add(const FrameRecord& record);
    // Any thread: the records, oldest first, as a JSON array of recordJson objects.
    std::string json() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::pair<std::chrono::steady_clock::duration, std::string>> records_;
};
