/*
 * Carries a stop request in two forms, a flag that is cheap to test and an eventfd that poll can
 * wait on. Both waits poll that descriptor, one beside a device and the other against a deadline,
 * so a request from another thread or a signal handler ends them early. When a watch is set they
 * sleep in short slices and call it between slices.
 */
#include "link/StopSignal.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "link/pause.h"

StopSignal::StopSignal() : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!event_) {
        throw std::runtime_error(std::string("eventfd: ") + std::strerror(errno));
    }
}

void StopSignal::request() const {
    // Nobody reads the counter back, so the descriptor stays readable for every waiter.
    requested_.store(true);
    std::uint64_t one = 1;
    // A signal handler may run between a failed call and its test of errno, so the interrupted
    // code must find errno unchanged.
    int saved = errno;
    [[maybe_unused]] ssize_t ignored = ::write(event_.get(), &one, sizeof one);
    errno = saved;
}

bool StopSignal::requested() const {
    return requested_.load();
}

void StopSignal::watch() const {
    if (watch_) {
        watch_();
    }
}

bool waitForInput(int fd, const StopSignal* stop) {
    if (stop == nullptr) {
        return true;
    }
    const int timeout = stop->watched() ? StopSignal::watchIntervalMilliseconds : -1;
    pollfd waits[2] = {{fd, POLLIN, 0}, {stop->fd(), POLLIN, 0}};
    for (;;) {
        int ready = ::poll(waits, 2, timeout);
        if (ready > 0) {
            // A stop wins when both descriptors are ready; an error or hangup on the device alone
            // gives true.
            return (waits[1].revents & POLLIN) == 0;
        }
        if (ready == -1 && errno != EINTR) {
            return true;  // the read itself will tell what is wrong
        }
        stop->watch();
    }
}

bool pauseUnlessStopped(long nanoseconds, const StopSignal* stop) {
    if (stop == nullptr) {
        pauseNanoseconds(nanoseconds);
        return true;
    }
    using Clock = std::chrono::steady_clock;
    Clock::time_point end = Clock::now() + std::chrono::nanoseconds(nanoseconds);
    pollfd waiter{stop->fd(), POLLIN, 0};
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - Clock::now()).count();
        if (left <= 0) {
            return true;
        }
        if (stop->watched()) {
            // A 120 ms pause under a watch is slept as 50, 50 and about 20 ms.
            left = std::min<long long>(left, StopSignal::watchIntervalMilliseconds * 1000000LL);
        }
        timespec timeout{static_cast<time_t>(left / 1000000000L), static_cast<long>(left % 1000000000L)};
        int ready = ::ppoll(&waiter, 1, &timeout, nullptr);
        if (ready == 1) {
            return false;
        }
        if (ready == -1 && errno != EINTR) {
            return true;  // as with nanosleep, any other failure ends the pause early
        }
        stop->watch();
    }
}
