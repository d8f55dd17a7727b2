#pragma once

#include <atomic>
#include <thread>

class StopSignal;

// While it lives, SIGINT, SIGTERM and SIGHUP set *quit and request the stop, in every phase of
// the run: waiting for the device, for the first frame, in the window loop, or without a window. A
// thread of its own waits for them; create this before starting other threads, which then
// leave these signals to it, and let it end before `stop` does. Replaces the handlers SDL
// installs, which only queue a quit event that start-up never polls.
class StopOnSignals {
public:
    StopOnSignals(std::atomic<bool>* quit, const StopSignal* stop);
    ~StopOnSignals();
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    // Set by the destructor before it wakes the waiting thread, read by that thread; atomic.
    std::atomic<bool> ending_{false};
    std::thread waiter_;
};

// Once a stop is requested: interrupts whatever blocking call the thread is in with SIGUSR1
// (whose handler is installed without SA_RESTART), again and again until `ended` is set, so a
// read that began just before the stop cannot keep it waiting; then joins the thread.
void interruptUntilEnded(std::thread& thread, const std::atomic<bool>& ended);

// Blocks until a stop is requested.
void waitForStop(const StopSignal& stop);
