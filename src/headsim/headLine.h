#pragma once

#include <chrono>
#include <string>

#include "os/UniqueFd.h"

class StopSignal;

// The line the head writes to: the master of a new pseudo-terminal whose slave the viewer
// opens, or an existing device. Writes are non-blocking; the waits below poll in short slices
// so that a stop requested on the StopSignal given to stopOn is seen.
//
// What Linux does with a pty pair: the master reports POLLHUP only after the slave has been
// opened and every descriptor of it closed again; a master whose slave was never opened shows
// no POLLHUP. The head therefore opens and closes the slave once at creation, so that POLLHUP
// means "no reader" from the start and clears as soon as a reader opens the slave. Bytes
// written while no reader holds the slave stay in its input queue and reach the next reader;
// closing the master, on the other hand, throws away whatever the reader has not yet read.
class HeadLine {
public:
    enum class Wait { ready, noReader, stopped };

    static HeadLine newPty();
    static HeadLine existingDevice(const std::string& path);

    const std::string& path() const { return path_; }
    int fd() const { return fd_.get(); }
    bool isPty() const { return isPty_; }
    // The stop that ends every wait below; none by default. Not owned.
    void stopOn(const StopSignal* stop) { stop_ = stop; }

    // Until a reader holds the line (at once for a device).
    Wait waitForReader();
    // Until a write can take bytes; noReader as soon as the reader has gone.
    Wait waitWritable();
    // Throws away bytes that a reader that left did not take, so that the next one starts on
    // a fresh frame.
    Wait discardUnread();
    // Until the reader has taken every byte written.
    Wait drain();

private:
    HeadLine(UniqueFd fd, std::string path, bool isPty);
    bool readerGone() const;
    int unreadBytes() const;
    Wait untilQueueStaysEmpty(bool discard);
    bool stopRequested() const;

    UniqueFd fd_;
    std::string path_;
    bool isPty_;
    const StopSignal* stop_ = nullptr;
};
