#include "os/StopSignal.h"

#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

namespace {
using Clock = std::chrono::steady_clock;

// The call that failed and the system's reason, in the system's own words.
std::string failureOf(const char* operation) { return std::string(operation) + ": " + std::strerror(errno); }

// Empty, or what failed.
std::string watchReadable(int epoll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return ::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0 ? std::string() : failureOf("epoll_ctl");
}

// A hung-up terminal reports itself readable as well, so only the count of bytes still queued
// tells a last read from a hang-up.
bool hungUp(int fd, short events) {
    if ((events & (POLLHUP | POLLERR)) == 0) {
        return false;
    }
    int queued = 0;
    return ::ioctl(fd, FIONREAD, &queued) != 0 || queued == 0;
}

timespec timeLeft(Clock::time_point until) {
    long long left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now()).count();
    left = left > 0 ? left : 0;
    return {static_cast<time_t>(left / 1'000'000'000LL), static_cast<long>(left % 1'000'000'000LL)};
}
}  // namespace

StopSignal::StopSignal(std::atomic<bool>& flag)
    : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), ready_(epoll_create1(EPOLL_CLOEXEC)), requested_(flag) {
    if (!event_) {
        failure_ = failureOf("eventfd");
    } else if (!ready_) {
        failure_ = failureOf("epoll_create1");
    } else {
        failure_ = watchReadable(ready_.get(), event_.get());
    }
}

void StopSignal::takeSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    // The terminal the program runs in was closed: as good a reason to stop as any.
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    signals_.reset(signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!signals_) {
        failure_ = failureOf("signalfd");
    } else if (failure_.empty()) {
        failure_ = watchReadable(ready_.get(), signals_.get());
    }
}

void StopSignal::request() const {
    // Nobody reads the counter back, so the descriptor stays readable for every waiter.
    requested_.store(true);
    std::uint64_t one = 1;
    int saved = errno;
    [[maybe_unused]] ssize_t ignored = ::write(event_.get(), &one, sizeof one);
    errno = saved;
}

bool StopSignal::requested() const { return requested_.load(); }

bool StopSignal::check() const {
    if (watchIfDue()) {
        return true;
    }
    pollfd waiter{fd(), POLLIN, 0};
    if (::poll(&waiter, 1, 0) == 1) {
        request();
    }
    return requested();
}

void StopSignal::setWatch(std::function<void()> watch) {
    watch_ = std::move(watch);
    watchDue_ = Clock::now();
}

bool StopSignal::watchIfDue() const {
    if (watch_ && Clock::now() >= watchDue_) {
        watch_();
        watchDue_ = Clock::now() + watchInterval;
    }
    return requested();
}

std::optional<Clock::time_point> StopSignal::nextWatch() const {
    return watch_ ? std::optional<Clock::time_point>(watchDue_) : std::nullopt;
}

InputWait waitUntil(int fd, const StopSignal* stop, std::optional<Clock::time_point> deadline) {
    // poll passes over an entry of -1, so one call serves a wait without a device or a stop.
    pollfd waits[2] = {{fd, POLLIN, 0}, {stop != nullptr ? stop->fd() : -1, POLLIN, 0}};
    for (;;) {
        if (stop != nullptr && stop->watchIfDue()) {
            return InputWait::stopped;
        }
        std::optional<Clock::time_point> wake = deadline;
        std::optional<Clock::time_point> watch = stop != nullptr ? stop->nextWatch() : std::nullopt;
        if (watch && (!wake || *watch < *wake)) {
            wake = watch;
        }
        timespec timeout{};
        if (wake) {
            timeout = timeLeft(*wake);
        }
        int ready = ::ppoll(waits, 2, wake ? &timeout : nullptr, nullptr);
        if (ready > 0) {
            if ((waits[1].revents & POLLIN) != 0) {
                stop->request();
                return InputWait::stopped;
            }
            return hungUp(fd, waits[0].revents) ? InputWait::hungUp : InputWait::ready;
        }
        if (ready == -1 && errno != EINTR) {
            return InputWait::ready;  // the read itself will tell what is wrong
        }
        if (ready == 0 && deadline && Clock::now() >= *deadline) {
            return InputWait::quiet;
        }
    }
}

bool waitForInput(int fd, const StopSignal* stop) {
    return waitUntil(fd, stop, std::nullopt) != InputWait::stopped;
}

InputWait waitForInputWithin(int fd, const StopSignal* stop, int milliseconds) {
    return waitUntil(fd, stop, Clock::now() + std::chrono::milliseconds(milliseconds));
}

bool pauseUnlessStopped(long nanoseconds, const StopSignal* stop) {
    return waitUntil(-1, stop, Clock::now() + std::chrono::nanoseconds(nanoseconds)) != InputWait::stopped;
}

void waitForStop(const StopSignal& stop) {
    // Only a failing poll comes back without the stop; ending the run then beats spinning.
    waitUntil(-1, &stop, std::nullopt);
    stop.request();
}
