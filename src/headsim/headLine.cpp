#include "headsim/headLine.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "os/StopSignal.h"

namespace {
constexpr int pollSliceMs = 100;

[[noreturn]] void fail(const std::string& operation) {
    throw std::runtime_error(operation + ": " + std::strerror(errno));
}

UniqueFd openSlave(const std::string& path) {
    UniqueFd slave(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!slave) fail("open " + path);
    return slave;
}

// A serial port left in cooked mode would turn every 0A of a JPEG into 0D 0A on the way out.
void makeRaw(int fd, const std::string& name) {
    termios raw{};
    if (tcgetattr(fd, &raw) != 0) fail("tcgetattr " + name);
    cfmakeraw(&raw);
    if (tcsetattr(fd, TCSANOW, &raw) != 0) fail("tcsetattr " + name);
}

short pollOnce(int fd, short events, int timeoutMs) {
    pollfd probe{fd, events, 0};
    int ready = poll(&probe, 1, timeoutMs);
    if (ready == -1 && errno != EINTR) fail("poll");
    if (ready <= 0) return 0;
    return probe.revents;
}
}  // namespace

HeadLine::HeadLine(UniqueFd fd, std::string path, bool isPty)
    : fd_(std::move(fd)), path_(std::move(path)), isPty_(isPty) {}

HeadLine HeadLine::newPty() {
    UniqueFd master(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!master) fail("posix_openpt");
    if (grantpt(master.get()) != 0) fail("grantpt");
    if (unlockpt(master.get()) != 0) fail("unlockpt");
    char name[128];
    if (ptsname_r(master.get(), name, sizeof name) != 0) fail("ptsname_r");
    // Raw before any reader comes: no echo, no CR/NL translation of the JPEG bytes. The pair
    // shares one termios, so setting it on the master sets the slave's.
    makeRaw(master.get(), name);
    openSlave(name);  // opened and closed at once: arms POLLHUP until the reader comes
    return HeadLine(std::move(master), name, true);
}

HeadLine HeadLine::existingDevice(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) fail("open " + path);
    // Only a terminal has line settings; a FIFO or a file takes the bytes as they are.
    if (isatty(fd.get())) makeRaw(fd.get(), path);
    return HeadLine(std::move(fd), path, false);
}

bool HeadLine::stopRequested() const { return stop_ != nullptr && stop_->check(); }

bool HeadLine::readerGone() const { return isPty_ && (pollOnce(fd_.get(), POLLOUT, 0) & POLLHUP); }

HeadLine::Wait HeadLine::waitForReader() {
    while (readerGone()) {
        if (stopRequested()) return Wait::stopped;
        // POLLHUP stays set while no reader holds the slave, so poll would not wait: sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(pollSliceMs));
    }
    return stopRequested() ? Wait::stopped : Wait::ready;
}

HeadLine::Wait HeadLine::waitWritable() {
    for (;;) {
        if (stopRequested()) return Wait::stopped;
        short events = pollOnce(fd_.get(), POLLOUT, pollSliceMs);
        if (events & POLLHUP) {
            if (isPty_) return Wait::noReader;
            throw std::runtime_error("write " + path_ + ": the line hung up");
        }
        if (events & POLLERR) throw std::runtime_error("write " + path_ + ": error on the line");
        if (events & POLLOUT) return Wait::ready;
    }
}

int HeadLine::unreadBytes() const {
    UniqueFd slave = openSlave(path_);
    int count = 0;
    if (ioctl(slave.get(), TIOCINQ, &count) != 0) fail("ioctl TIOCINQ " + path_);
    return count;
}

// The slave's input count leaves out bytes the kernel has not yet moved from the master's
// writes into the queue, which it does from a work item a moment later: right after a write
// the count can read 0 with thousands of bytes on the way, and it holds at most 4095 while
// more wait. So the queue counts as empty only once it has read 0 for a while running.
HeadLine::Wait HeadLine::untilQueueStaysEmpty(bool discard) {
    constexpr int emptyLooksNeeded = 5;  // 10 ms apart
    for (int emptyLooks = 0; emptyLooks < emptyLooksNeeded;) {
        if (stopRequested()) return Wait::stopped;
        if (discard) {
            UniqueFd slave = openSlave(path_);
            if (tcflush(slave.get(), TCIFLUSH) != 0) fail("tcflush " + path_);
        } else if (readerGone()) {
            return Wait::noReader;
        }
        emptyLooks = unreadBytes() == 0 ? emptyLooks + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Wait::ready;
}

HeadLine::Wait HeadLine::discardUnread() { return isPty_ ? untilQueueStaysEmpty(true) : Wait::ready; }

HeadLine::Wait HeadLine::drain() {
    if (!isPty_) {
        // A device's driver knows when its output has left; tcdrain waits for that.
        while (tcdrain(fd_.get()) != 0) {
            if (errno != EINTR) fail("tcdrain " + path_);
            if (stopRequested()) return Wait::stopped;
        }
        return Wait::ready;
    }
    // The master's own output queue reads empty at once; what the reader still has to take
    // sits in the slave's input queue, seen through a descriptor of our own on the slave.
    return untilQueueStaysEmpty(false);
}
