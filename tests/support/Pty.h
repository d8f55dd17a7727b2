#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "TempDir.h"
#include "frames/Bytes.h"
#include "os/UniqueFd.h"

// A pseudo-terminal standing in for the head: the code under test opens the slave path exactly
// as it would open /dev/ttyACM0, and the test writes the head's stream into the master.
//
// The slave path is a link to the pty, which goes away before the pty does, as a device node
// goes with its device. The pty's own number is given to the next pty opened on the machine as
// soon as this one is gone, and a program still reopening /dev/pts/N by number would take and
// lock another test's head.
class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    // The pty itself (/dev/pts/N), as /proc shows a descriptor of it.
    const std::string& devicePath() const { return devicePath_; }
    int master() const { return master_.get(); }

    // Writes the bytes in pieces of `chunk` bytes, pausing between pieces so that the reader
    // sees each piece as a read of its own.
    void write(const Bytes& bytes, std::size_t chunk = 4096,
               std::chrono::microseconds pause = std::chrono::microseconds(0));

    // Removes the link and closes the master: to the reader this is a head that has been
    // unplugged.
    void hangUp();

private:
    TempDir linkFolder_;
    UniqueFd master_;
    std::string devicePath_;
    std::string slavePath_;
};
