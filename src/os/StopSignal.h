#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "os/UniqueFd.h"

enum class InputWait { ready, quiet, hungUp, stopped };

class StopSignal;

// The one wait under all the waits below: for bytes on `fd` (none when -1), for the stop (none
// when null), until `deadline` (none when nullopt), resumed after signals so that they do not
// shorten it. ready: `fd` has bytes, or the read will report what is wrong with it (any failure
// of the wait but a signal ends it so). quiet: the deadline came first. hungUp: the device has
// no bytes left and has hung up or failed. stopped: the stop was requested, or a stop signal
// came, which then requests it.
InputWait waitUntil(int fd, const StopSignal* stop,
                    std::optional<std::chrono::steady_clock::time_point> deadline);

// The one stop of a program: a request that wakes every wait polling it (the device reads, the
// trailer read, the pause between open attempts, start-up, the window loop, the simulated head's
// waits) and, once takeSignals has run, SIGINT, SIGTERM and SIGHUP as well. Once requested it
// stays requested.
class StopSignal {
public:
    // When the system gives no descriptor for it, failure() says so; a program turns that into
    // its one line and status 1 (see takeStopSignals).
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
    // take the signals the default way. On failure, failure() says why.
    void takeSignals();

    // Empty while the signal works; otherwise the call the system refused and its reason, such
    // as "eventfd: Too many open files". Kept as text, not thrown: a program that runs out of
    // descriptors has none left for a sanitizer's checks of an exception either.
    const std::string& failure() const { return failure_; }

    // Safe from any thread; async-signal-safe.
    void request() const;
    // A stop was requested, or a wait on this signal has seen a stop signal. A test of a flag
    // costs no system call, so the receiver may look at it before every read.
    bool requested() const;
    // As requested, but also looks, without waiting, whether a stop signal has arrived; and
    // runs the watch when it is due, so that a loop that never has to wait still keeps it.
    bool check() const;

    // Readable from the moment a stop is requested or a stop signal arrives; for poll. Nobody
    // reads from it, so it stays readable for every waiter.
    int fd() const { return ready_.get(); }

    // While set, every wait on this signal, and every check, calls `watch` on the calling thread
    // at least every watchInterval, whether input arrives meanwhile or not; the watch may request
    // the stop. So start-up keeps a window answering while it waits for the device or reads a
    // head that trickles. Set and cleared by the thread that does the watched waits, while no
    // other thread waits on this signal.
    void setWatch(std::function<void()> watch);
    static constexpr std::chrono::milliseconds watchInterval{50};

private:
    friend InputWait waitUntil(int, const StopSignal*, std::optional<std::chrono::steady_clock::time_point>);
    using Clock = std::chrono::steady_clock;
    static_assert(std::atomic<bool>::is_always_lock_free, "request is async-signal-safe");

    // Runs the watch if one is set and its time has come; true when a stop is requested.
    bool watchIfDue() const;
    // When the next watch is due; nullopt without a watch.
    std::optional<Clock::time_point> nextWatch() const;

    UniqueFd event_;
    // The taken signals, once takeSignals has run; never read, so a signal stays pending.
    UniqueFd signals_;
    // An epoll descriptor over event_ and signals_: readable when either is.
    UniqueFd ready_;
    // The flag of a StopSignal made without one.
    std::atomic<bool> ownFlag_{false};
    // Set by request from any thread, read by requested; request is the one place it is set.
    std::atomic<bool>& requested_;
    // Written by setWatch, called and advanced by the waits and checks; one thread only (see
    // setWatch).
    std::function<void()> watch_;
    mutable Clock::time_point watchDue_{};
    // Written by the constructor and takeSignals, on the thread that sets the signal up.
    std::string failure_;
};

// The shapes of waitUntil that the receiver, the benches and the simulated head use.

// Waits until `fd` has bytes for a read, or has failed or hung up so that the read reports it.
// False when the stop was requested first; a wait that sees a stop signal requests the stop, so
// requested() tells of it from then on.
bool waitForInput(int fd, const StopSignal* stop);

// The same wait, ended after `milliseconds` without input (quiet). hungUp: the device has no
// bytes left and has hung up or failed.
InputWait waitForInputWithin(int fd, const StopSignal* stop, int milliseconds);

// Waits for the interval. With a stop signal the wait also ends when a stop is requested; then
// the result is false. Any failure of the wait other than a signal ends it early.
bool pauseUnlessStopped(long nanoseconds, const StopSignal* stop);

// Blocks until a stop is requested.
void waitForStop(const StopSignal& stop);
