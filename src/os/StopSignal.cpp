#include "os/StopSignal.h"

#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "os/pause.h"

namespace {
[[noreturn]] void fail(const char* operation) {
    throw std::runtime_error(std::string(operation) + ": " + std::strerror(errno));
}

void watchReadable(int epoll, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) != 0) {
        fail("epoll_ctl");
    }
}
}  // namespace

StopSignal::StopSignal(std::atomic<bool>& flag)
    : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), ready_(epoll_create1(EPOLL_CLOEXEC)), requested_(flag) {
    if (!event_) {
        fail("eventfd");
    }
    if (!ready_) {
        fail("epoll_create1");
    }
    watchReadable(ready_.get(), event_.get());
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
        fail("signalfd");
    }
    watchReadable(ready_.get(), signals_.get());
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
    if (requested()) {
        return true;
    }
    pollfd waiter{fd(), POLLIN, 0};
    if (::poll(&waiter, 1, 0) == 1) {
        request();
    }
    return requested();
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
            if ((waits[1].revents & POLLIN) != 0) {
                stop->request();
                return false;
            }
            return true;
        }
        if (ready == -1 && errno != EINTR) {
            return true;  // the read itself will tell what is wrong
        }
        stop->watch();
    }
}

namespace {
// A hung-up terminal reports itself readable as well, so only the count of bytes still queued
// tells a last read from a hang-up.
bool hungUp(int fd, short events) {
    if ((events & (POLLHUP | POLLERR)) == 0) {
        return false;
    }
    int queued = 0;
    return ::ioctl(fd, FIONREAD, &queued) != 0 || queued == 0;
}
}  // namespace

InputWait waitForInputWithin(int fd, const StopSignal* stop, int milliseconds) {
    pollfd waits[2] = {{fd, POLLIN, 0}, {stop != nullptr ? stop->fd() : -1, POLLIN, 0}};
    using Clock = std::chrono::steady_clock;
    Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        long long left = std::max<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count(), 0);
        bool watched = stop != nullptr && stop->watched();
        long long slice = watched ? std::min<long long>(left, StopSignal::watchIntervalMilliseconds) : left;
        int ready = ::poll(waits, 2, static_cast<int>(slice));
        if (ready == 0 && slice >= left) {
            return InputWait::quiet;
        }
        if (ready == 0) {
            stop->watch();
            continue;
        }
        if (ready > 0) {
            if ((waits[1].revents & POLLIN) != 0) {
                stop->request();
                return InputWait::stopped;
            }
            return hungUp(fd, waits[0].revents) ? InputWait::hungUp : InputWait::ready;
        }
        if (errno != EINTR) {
            return InputWait::ready;  // the read itself will tell what is wrong
        }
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
            left = std::min<long long>(left, StopSignal::watchIntervalMilliseconds * 1000000LL);
        }
        timespec timeout{static_cast<time_t>(left / 1000000000L), static_cast<long>(left % 1000000000L)};
        int ready = ::ppoll(&waiter, 1, &timeout, nullptr);
        if (ready == 1) {
            stop->request();
            return false;
        }
        if (ready == -1 && errno != EINTR) {
            return true;  // as with nanosleep, any other failure ends the pause early
        }
        stop->watch();
    }
}

void waitForStop(const StopSignal& stop) {
    pollfd waiter{stop.fd(), POLLIN, 0};
    while (::poll(&waiter, 1, -1) != 1 && errno == EINTR) {}
    stop.request();
}
