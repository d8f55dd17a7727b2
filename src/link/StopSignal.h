#pragma once

#include <atomic>
#include <functional>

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

    // While set, every wait on this signal wakes at least every watchIntervalMilliseconds and
    // calls `watch` on the waiting thread, which may request the stop: so start-up can keep a
    // window answering while it waits for the device. Set and cleared by the thread that does
    // the watched waits, while no other thread waits on this signal.
    void setWatch(std::function<void()> watch) { watch_ = std::move(watch); }
    void watch() const;
    bool watched() const { return static_cast<bool>(watch_); }
    static constexpr int watchIntervalMilliseconds = 50;

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler may request a stop");

    UniqueFd event_;
    // Set by request from any thread or a signal handler, read by requested: a test of the
    // flag costs no system call, so the receiver may look at it before every read.
    mutable std::atomic<bool> requested_{false};
    // Written by setWatch, called by the waits; one thread only (see setWatch).
    std::function<void()> watch_;
};

// Waits until `fd` has bytes for a read, or has failed or hung up so that the read reports it.
// False when the stop was requested first. Without a stop signal it returns at once.
bool waitForInput(int fd, const StopSignal* stop);

// Waits for the interval, resumed after signals so that they do not shorten it. With a stop
// signal the wait also ends when a stop is requested; then the result is false.
bool pauseUnlessStopped(long nanoseconds, const StopSignal* stop);
