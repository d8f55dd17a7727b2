#include "link/deviceOpening.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>

#include <cerrno>
#include <cstring>

namespace {
OpenAttempt failed(OpenAttempt::Failure failure, int error, std::string kind = {}) {
    OpenAttempt attempt;
    attempt.failure = failure;
    attempt.error = error;
    attempt.kind = std::move(kind);
    return attempt;
}

const char* kindOf(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISBLK(mode)) return "a block device";
    return "a character device that is no terminal";
}
}  // namespace

OpenAttempt openSerialDevice(const char* path) {
    // Opening a FIFO could wait for a writer, and a directory cannot be opened for writing at
    // all: only a character device is worth opening to ask whether it is a terminal.
    struct stat info {};
    if (::stat(path, &info) == 0 && !S_ISCHR(info.st_mode)) {
        return failed(OpenAttempt::Failure::notTerminal, ENOTTY, kindOf(info.st_mode));
    }
    // Without O_NONBLOCK the open of a line that watches its modem lines waits for carrier.
    UniqueFd fd(::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return failed(OpenAttempt::Failure::openFailed, errno);
    }
    if (!::isatty(fd.get())) {
        return failed(OpenAttempt::Failure::notTerminal, ENOTTY, kindOf(S_IFCHR));
    }
    // The terminal the viewer runs in (/dev/tty): made raw, a Ctrl-C typed into it would be
    // stream data instead of a stop, and the head is not there anyway.
    if (::tcgetsid(fd.get()) != -1) {
        return failed(OpenAttempt::Failure::notTerminal, ENOTTY, "the terminal the viewer runs in");
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? failed(OpenAttempt::Failure::held, EWOULDBLOCK)
                                    : failed(OpenAttempt::Failure::openFailed, errno);
    }
    // The descriptor stays non-blocking: the receiver reads first and waits only when the line
    // has nothing queued, and no read can then hold up a stop.
    OpenAttempt attempt;
    attempt.fd = std::move(fd);
    return attempt;
}

std::string openFailureReason(const std::string& path, const OpenAttempt& attempt) {
    switch (attempt.failure) {
        case OpenAttempt::Failure::none:
            return {};
        case OpenAttempt::Failure::held:
            return path + " is in use by another program; waiting until it lets go";
        case OpenAttempt::Failure::notTerminal:
            return path + " is not a serial line but " + attempt.kind +
                   "; to replay a capture, serve it with headsim --capture FILE --link PATH and open PATH";
        case OpenAttempt::Failure::openFailed:
            break;
    }
    std::string line = "Cannot open " + path + ": " + std::strerror(attempt.error);
    if (attempt.error == ENOENT) {
        line += "; waiting for the head to be plugged in";
    } else if (attempt.error == EACCES || attempt.error == EPERM) {
        line +=
            "; add yourself to the dialout group (sudo usermod -aG dialout \"$USER\", then log in "
            "again), or switch on the udev rule 70-profilometer.rules (README, Install) and plug the "
            "head in again";
    }
    return line;
}

std::string openFailureBrief(const std::string& path, const OpenAttempt& attempt) {
    switch (attempt.failure) {
        case OpenAttempt::Failure::none:
            return {};
        case OpenAttempt::Failure::held:
            return path + ": in use by another program";
        case OpenAttempt::Failure::notTerminal:
            return path + ": not a serial line but " + attempt.kind;
        case OpenAttempt::Failure::openFailed:
            break;
    }
    return path + ": " + std::strerror(attempt.error);
}
