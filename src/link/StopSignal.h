#pragma once

#include "link/UniqueFd.h"

// A request to stop that wakes every wait of the receiver: the device reads, the trailer read
// and the pause between open attempts. Once requested it stays requested. Requesting is
// async-signal-safe, so a SIGINT handler may do it.
class StopSignal {
public:
    StopSignal();

    void request() const;
    bool requested() const;

    // Readable from the moment a stop is requested; for poll.
    int fd() const { return event_.get(); }

private:
    UniqueFd event_;
};

// Waits for the interval, resumed after signals so that they do not shorten it. With a stop
// signal the wait also ends when a stop is requested; then the result is false.
bool pauseUnlessStopped(long nanoseconds, const StopSignal* stop);
