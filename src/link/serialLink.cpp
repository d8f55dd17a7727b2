#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "link/Receiver.h"

void Receiver::openStream(const char* path) {
    devicePath = path;
    while ((fd = ::open(path, O_RDWR | O_NOCTTY)) == -1) {
        std::cerr << "Failed to open CDC device file" << std::endl;
        if (!pauseUnlessStopped(openRetryNanoseconds, stopSignal)) {
            return;
        }
    }
    linkState = LinkState::streaming;
    std::cout << "successfully opened stream" << std::dec << fd << std::endl;
}

int Receiver::initSerial() {
    std::memset(&tty, 0, sizeof tty);
    if (tcgetattr(fd, &tty) != 0) {
        std::cerr << "Error in tcgetattr" << std::endl;
        return -1;
    }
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
    std::cout << "OPENED!" << std::endl;
    return 1;
}

// One read of at most 64 bytes into the cleared packet: the number of bytes delivered, or -1
// after a failure (with errno as the read left it).
long Receiver::readPacketBytes(Packet& packet) {
    packet.fill(0);
    ssize_t count = ::read(fd, packet.data(), packet.size());
    if (count == -1) {
        int error = errno;
        // A stop interrupts a pending read with a signal; that is no read error.
        if (error != EINTR || !stopping()) {
            std::cerr << "Error in read" << std::endl;
        }
        errno = error;
    }
    return count;
}

int Receiver::readCdcData(Packet* packet) {
    return readPacketBytes(*packet) == -1 ? -1 : 0;
}

// Waits until the device has bytes for a read, or has failed or hung up so that the read
// reports it. False when a stop was requested first.
bool Receiver::waitForDevice() {
    return waitForInput(fd, stopSignal);
}

Receiver::ReadResult Receiver::readStreamPacket(Packet& packet, std::size_t& length) {
    length = 0;
    if (simulatedStream) {
        if (stopping()) {
            return ReadResult::stopped;
        }
        simulateRead(&packet);
        length = packet.size();
        return ReadResult::data;
    }
    bool skipWait = skipWaitAfterFullRead && lastReadFull;
    if (skipWait ? stopping() : !waitForDevice()) {
        return ReadResult::stopped;
    }
    long count = readPacketBytes(packet);
    lastReadFull = count == static_cast<long>(packet.size());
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
    std::cerr << "Lost CDC device (" << (count == 0 ? "end of file" : std::strerror(errno))
              << "), reopening " << devicePath << std::endl;
    reopenStream();
    return stopping() ? ReadResult::stopped : ReadResult::deviceLost;
}

void Receiver::reopenStream() {
    linkState = LinkState::lostAndReopening;
    // Forget the number at once: it may be given to another file before the next open.
    ::close(fd);
    fd = -1;
    // A head that has just gone away is not back at once. Waiting before the first attempt also
    // keeps a device that ends its stream again right after each open from spinning this loop.
    if (!pauseUnlessStopped(openRetryNanoseconds, stopSignal)) {
        return;
    }
    openStream(devicePath.c_str());
    if (fd != -1) {
        initSerial();
    }
}

void Receiver::closeStream() {
    ::close(fd);
}
