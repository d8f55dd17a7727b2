#pragma once

#include <atomic>
#include <functional>

#include "os/UniqueFd.h"

// The one stop of a program: a request that wakes every wait polling it (the device reads, the
// trailer read, the pause between open attempts, start-up, the window loop, the simulated head's
// waits) and, once takeSignals has run, SIGINT, SIGTERM and SIGHUP as well. Once requested it
// stays requested.
class StopSignal {
public:
    StopSignal() : StopSignal(ownFlag_) {}
    // The request is kept in `flag`, which a loop may then test between its steps: the viewer's
    // `quit`.
    explicit StopSignal(std::atomic<bool>& flag);
    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    // From now on SIGINT, SIGTERM and SIGHUP are taken as a stop request: they are blocked in
    // this thread and in every thread it starts after this, and read from a signalfd that every
    // wait on this signal polls with the rest. No handler runs at all, so no runtime can defer
    // one (ThreadSanitizer does) while a thread sleeps in poll. Call on the main thread before
    // any other thread starts: SDL may start some, and a thread started before would still
    // take the signals the default way.
    void takeSignals();

    // Safe from any thread; async-signal-safe.
    void request() const;
    // A stop was requested, or a wait on this signal has seen a stop signal. A test of a flag
    // costs no system call, so the receiver may look at it before every read.
    bool requested() const;
    // As requested, but also looks, without waiting, whether a stop signal has arrived.
    bool check() const;

    // Readable from the moment a stop is requested or a stop signal arrives; for poll. Nobody
    // reads from it, so it stays readable for every waiter.
    int fd() const { return ready_.get(); }

    // While set, every wait on this signal wakes at least every watchIntervalMilliseconds and
    // calls `watch` on the waiting thread, which may request the stop: so start-up can keep a
    // window answering while it waits for the device. Set and cleared by the thread that does
    // the watched waits, while no other thread waits on this signal.
    void setWatch(std::function<void()> watch) { watch_ = std::move(watch); }
    void watch() const;
    bool watched() const { return static_cast<bool>(watch_); }
    static constexpr int watchIntervalMilliseconds = 50;

private:
    static_assert(std::atomic<bool>::is_always_lock_free, "request is async-signal-safe");

    UniqueFd event_;
    // The taken signals, once takeSignals has run; never read, so a signal stays pending.
    UniqueFd signals_;
    // An epoll descriptor over event_ and signals_: readable when either is.
    UniqueFd ready_;
    // The flag of a StopSignal made without one.
    std::atomic<bool> ownFlag_{false};
    // Set by request from any thread, read by requested; request is the one place it is set.
    std::atomic<bool>& requested_;
    // Written by setWatch, called by the waits; one thread only (see setWatch).
    std::function<void()> watch_;
};

// Waits until `fd` has bytes for a read, or has failed or hung up so that the read reports it.
// False when the stop was requested first; a wait that sees a stop signal requests the stop, so
// requested() tells of it from then on. Without a stop signal it returns at once.
bool waitForInput(int fd, const StopSignal* stop);

enum class InputWait { ready, quiet, hungUp, stopped };

// The same wait, ended after `milliseconds` without input (quiet). hungUp: the device has no
// bytes left and has hung up or failed. A watched stop signal is watched as in waitForInput;
// without a stop signal it watches the device alone.
InputWait waitForInputWithin(int fd, const StopSignal* stop, int milliseconds);

// Waits for the interval, resumed after signals so that they do not shorten it. With a stop
// signal the wait also ends when a stop is requested; then the result is false.
bool pauseUnlessStopped(long nanoseconds, const StopSignal* stop);

// Blocks until a stop is requested.
void waitForStop(const StopSignal& stop);
