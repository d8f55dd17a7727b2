/*
 * Opens a terminal device in raw mode and gathers its bytes until enough have come, the time is up
 * or the other end hangs up. The hang-up is remembered in hungUp_, which nothing here clears, so
 * later reads return empty at once. A separate helper cuts the device path out of headsim's
 * output.
 */
#include "lineReader.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

LineReader::LineReader(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (!fd_) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    termios raw{};
    if (tcgetattr(fd_.get(), &raw) != 0) throw std::runtime_error("tcgetattr " + path);
    // Outside raw mode the terminal layer could hold input back until a newline and alter bytes
    // such as 0x0D.
    cfmakeraw(&raw);
    if (tcsetattr(fd_.get(), TCSANOW, &raw) != 0) throw std::runtime_error("tcsetattr " + path);
}

Bytes LineReader::read(std::size_t count, std::chrono::milliseconds timeout) {
    // One deadline covers the whole call, so bytes that trickle in do not extend it.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    Bytes bytes;
    while (bytes.size() < count && !hungUp_) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd probe{fd_.get(), POLLIN, 0};
        // A timeout or an interrupted wait goes round again, and the loop works out the time left.
        if (poll(&probe, 1, static_cast<int>(left.count())) <= 0) continue;
        unsigned char packet[64];
        // Never asks for more than is still wanted, so later bytes stay on the line for the next
        // call.
        ssize_t got = ::read(fd_.get(), packet, std::min(sizeof packet, count - bytes.size()));
        if (got > 0) {
            bytes.insert(bytes.end(), packet, packet + got);
        } else if (got == 0 || errno != EINTR) {
            hungUp_ = true;  // a pty slave reads EIO, or end of file, once the master is closed
        }
    }
    return bytes;
}

Bytes LineReader::readToHangUp(std::chrono::milliseconds timeout) {
    // The largest size_t is a count that is never reached.
    return read(static_cast<std::size_t>(-1), timeout);
}

std::string streamingPath(const std::string& out) {
    const std::string lead = "headsim: streaming on ";
    std::size_t start = out.find(lead);
    if (start == std::string::npos) return "";
    start += lead.size();
    std::size_t end = out.find_first_of(" \n", start);
    // Without a space or newline behind it the path may be cut short, so it is not given out.
    if (end == std::string::npos) return "";
    return out.substr(start, end - start);
}
