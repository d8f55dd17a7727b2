#pragma once

#include <string>

#include "os/UniqueFd.h"

// One attempt to open the head's serial device for this program alone.
struct OpenAttempt {
    enum class Failure {
        none,         // `fd` is the open, locked terminal
        openFailed,   // open itself failed with `error`
        held,         // another program holds the device's lock
        notTerminal,  // the path is no terminal, so no serial line: `kind` says what it is
    };
    UniqueFd fd;
    Failure failure = Failure::none;
    int error = 0;
    std::string kind;

    // Two attempts that failed for the same reason; a changed reason is worth a line.
    bool sameCause(const OpenAttempt& other) const {
        return failure == other.failure && error == other.error;
    }
};

// Opens `path` read-write, never as the controlling terminal, and takes an exclusive lock on it
// so that a second viewer on the same head is turned away instead of splitting the stream. A
// path that is no terminal (a regular file, a FIFO, a directory, /dev/zero) is never opened
// for reading or left open. The descriptor stays non-blocking (O_NONBLOCK, which also keeps
// the open from waiting for carrier): a read with nothing queued fails with EAGAIN at once, and
// the receiver's wait on the line and the stop signal does the waiting.
OpenAttempt openSerialDevice(const char* path);

// The one line that explains a failed attempt, with a hint where the user can mend it.
std::string openFailureReason(const std::string& path, const OpenAttempt& attempt);

// The same in a few words, for a line of the window: the path and the reason alone.
std::string openFailureBrief(const std::string& path, const OpenAttempt& attempt);
