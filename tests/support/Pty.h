#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "frames/Bytes.h"
#include "os/UniqueFd.h"

// A pseudo-terminal standing in for the head: the code under test opens the slave path exactly
// as it would open /dev/ttyACM0, and the test writes the head's stream into the master.
class Pty {
public:
    Pty();

    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_.get(); }

    // Writes the bytes in pieces of `chunk` bytes, pausing between pieces so that the reader
    // sees each piece as a read of its own.
    void write(const Bytes& bytes, std::size_t chunk = 4096,
               std::chrono::microseconds pause = std::chrono::microseconds(0));

    // Closes the master: to the reader this is a head that has been unplugged.
    void hangUp() { master_.reset(); }

private:
    UniqueFd master_;
    std::string slavePath_;
};
