#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "display/Displayer.h"
#include "link/Receiver.h"
#include "link/deviceOpening.h"

void Receiver::openStream(const char* path) {
    devicePath = path;
    openUntilReady(true);
}

// Tries every half second until the device is open, with one line on what stands in the way
// each time that changes. At start-up a path that is no serial line ends the attempts at once;
// once the head has been received from, it is waited out like a missing device.
void Receiver::openUntilReady(bool refuseNonTerminal) {
    OpenAttempt last;
    for (;;) {
        OpenAttempt attempt = openSerialDevice(devicePath.c_str());
        if (attempt.failure == OpenAttempt::Failure::none) {
            fd = attempt.fd.release();
            break;
        }
        fd = -1;
        if (refuseNonTerminal && attempt.failure == OpenAttempt::Failure::notTerminal) {
            std::cerr << openFailureReason(devicePath, attempt) << std::endl;
            notSerialLine = true;
            return;
        }
        std::cerr << "Failed to open CDC device file" << std::endl;
        if (!attempt.sameCause(last)) {
            std::cerr << openFailureReason(devicePath, attempt) << std::endl;
            linkProblem.set(openFailureBrief(devicePath, attempt));
            last = std::move(attempt);
        }
        beatAlive();
        if (!pauseUnlessStopped(openRetryPause, stopSignal)) {
            return;
        }
    }
    linkProblem.set({});
    setLinkState(LinkState::streaming);
    std::cout << "successfully opened stream" << std::dec << fd << std::endl;
}

void Receiver::setLinkState(LinkState state) {
    linkState = state;
    for (const auto& watch : linkStateWatches) watch(state);
}

int Receiver::initSerial() {
    std::memset(&tty, 0, sizeof tty);
    if (tcgetattr(fd, &tty) != 0) {
        std::cerr << "Error in tcgetattr" << std::endl;
        return -1;
    }
    // What the line was set to before, given back when the device is closed: a terminal that
    // was given by mistake is usable again afterwards.
    savedTty = tty;
    ttySaved = true;
    cfsetospeed(&tty, B115200);
    cfsetispeed(&tty, B115200);

    // 8N1, no hardware flow control, receiver on, modem lines ignored.
    tty.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    tty.c_cflag |= CS8 | CREAD | CLOCAL;
    // Raw bytes: no line editing, echo or signal characters, no translation of CR and NL, no
    // software flow control. Bits not named here keep what the device had.
    tty.c_lflag &= ~(ICANON | ECHO | ECHOE | ISIG);
    tty.c_iflag &= ~(IXON | IXOFF | IXANY | IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
    tty.c_oflag &= ~OPOST;
    // A read waits for the first byte without a time limit, then returns what has arrived.
    tty.c_cc[VTIME] = 0;
    tty.c_cc[VMIN] = 1;

    if (tcsetattr(fd, TCSANOW, &tty) != 0) {
        std::cerr << "Error in tcsetattr" << std::endl;
        return -1;
    }
    // Bytes that waited before the line was raw were taken in by other settings; frames start
    // with what the head sends from now on. After a reopen too: a frame of a head that sends at
    // once may lose its start here and is then not saved, where without the flush its first
    // bytes could have been changed by the cooked settings and saved so.
    tcflush(fd, TCIFLUSH);
    std::cout << "OPENED!" << std::endl;
    return 1;
}

// One read of at most `limit` bytes (64, or fewer for the trailer) into the cleared packet: the
// number of bytes delivered, or -1 after a failure (with errno as the read left it). The line is
// non-blocking: with nothing queued the read fails with EAGAIN, which is no read error.
long Receiver::tryReadPacketBytes(Packet& packet, std::size_t limit) {
    packet.fill(0);
    ssize_t count = ::read(fd, packet.data(), limit);
    if (count == -1 && errno != EAGAIN) {
        int error = errno;
        // A read interrupted at a stop is no read error.
        if (error != EINTR || !stopping()) {
            std::cerr << "Error in read" << std::endl;
        }
        errno = error;
    }
    return count;
}

// The same read, waiting for its first byte as a blocking read would, but ended by a stop like
// every wait: then -1 with errno EINTR, as a read interrupted at the stop. A line reported
// readable may still have nothing for the read (another reader took it), so the wait is
// repeated until a read gets bytes. A nap the pacing asks for is a wait on the stop alone:
// whatever the line brings meanwhile, a hang-up too, is found by the read after it.
long Receiver::readPacketBytes(Packet& packet, std::size_t limit, const std::vector<unsigned char>* arriving,
                               FramePacing* pacing) {
    long count;
    while ((count = tryReadPacketBytes(packet, limit)) == -1 && errno == EAGAIN) {
        if (arriving != nullptr && displayer != nullptr) {
            displayer->decodeAhead(*arriving);
        }
        long nap = pacing != nullptr ? pacing->napFor(monotonicNanoseconds()) : 0;
        if (!(nap > 0 ? pauseUnlessStopped(nap, stopSignal) : waitForDevice())) {
            errno = EINTR;
            return -1;
        }
    }
    return count;
}

int Receiver::readCdcData(Packet* packet) { return readPacketBytes(*packet) == -1 ? -1 : 0; }

// Waits until the device has bytes for a read, or has failed or hung up so that the read
// reports it. False when a stop was requested first.
// With an alive beat the wait wakes for it now and then: a head that is silent is no hang.
bool Receiver::waitForDevice() {
    if (!aliveBeat) return waitForInput(fd, stopSignal);
    for (;;) {
        beatAlive();
        InputWait wait = waitForInputWithin(fd, stopSignal, aliveBeatMs);
        if (wait != InputWait::quiet) return wait != InputWait::stopped;
    }
}

Receiver::ReadResult Receiver::readStreamPacket(Packet& packet, std::size_t& length, std::size_t limit,
                                                const std::vector<unsigned char>* arriving,
                                                FramePacing* pacing) {
    length = 0;
    if (simulatedStream) {
        if (stopping()) {
            return ReadResult::stopped;
        }
        simulateRead(&packet);
        length = packet.size();
        return ReadResult::data;
    }
    // Under a flood most reads find bytes queued, and a wait before each of them would cost a
    // system call per packet: the read comes first, and the wait only when the line is empty.
    // Now and then the stop signal is looked at all the same, so that a stop also ends a flood.
    if (++readsSinceStopCheck >= readsBetweenStopChecks) {
        readsSinceStopCheck = 0;
        // A flood never waits, so it says here that reception is alive.
        beatAlive();
        if (stopSignal != nullptr && stopSignal->check()) {
            return ReadResult::stopped;
        }
    }
    long count = readPacketBytes(packet, limit, arriving, pacing);
    if (count > 0) {
        length = static_cast<std::size_t>(count);
        return ReadResult::data;
    }
    // A serial line in raw mode with VMIN 1 only returns no bytes once the other end has hung
    // up; an unplugged head also fails its reads with EIO, ENXIO or ENODEV. Only an interrupted
    // read is worth repeating on the same descriptor.
    if (count == -1 && (errno == EINTR || errno == EAGAIN)) {
        return stopping() ? ReadResult::stopped : ReadResult::failed;
    }
    std::cerr << "Lost CDC device (" << (count == 0 ? "end of file" : std::strerror(errno)) << "), reopening "
              << devicePath << std::endl;
    return ReadResult::deviceLost;
}

bool Receiver::reconnect(FrameAssembler* assembly) {
    counts.reconnects.fetch_add(1, std::memory_order_relaxed);
    setLinkState(LinkState::lostAndReopening);
    restoreLine();
    // Forget the number at once: it may be given to another file before the next open.
    ::close(fd);
    fd = -1;
    // The new stream owes nothing to the old one.
    nextSearch = {};
    markerPending = 0;
    if (assembly != nullptr) {
        assembly->restart();
    }
    // A head that has just gone away is not back at once. Waiting before the first attempt also
    // keeps a device that ends its stream again right after each open from spinning this loop.
    if (!pauseUnlessStopped(openRetryPause, stopSignal)) {
        return false;
    }
    openUntilReady(false);
    // Only a stop leaves the device unopened.
    if (fd == -1) {
        return false;
    }
    initSerial();
    return !stopping();
}

// Gives the line back the settings initSerial found on it. A head that has gone away refuses;
// its next owner starts from the driver's defaults anyway.
void Receiver::restoreLine() {
    if (ttySaved && fd != -1) {
        tcsetattr(fd, TCSANOW, &savedTty);
    }
    ttySaved = false;
}

void Receiver::closeStream() {
    restoreLine();
    ::close(fd);
}
