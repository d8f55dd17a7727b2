#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "os/UniqueFd.h"
#include "testStream.h"

// The viewer's end of the head's line: the device opened O_RDWR | O_NOCTTY and set raw, read
// in pieces of at most 64 bytes.
class LineReader {
public:
    explicit LineReader(const std::string& path);

    // Reads until `count` bytes have come, the head has closed the line or the time is up.
    Bytes read(std::size_t count, std::chrono::milliseconds timeout);
    // Reads until the head closes the line (end of file or EIO) or the time is up.
    Bytes readToHangUp(std::chrono::milliseconds timeout);
    // True once a read has seen the head close the line.
    bool hungUp() const { return hungUp_; }

    void close() { fd_.reset(); }

private:
    UniqueFd fd_;
    bool hungUp_ = false;
};

// The device path in the head's "headsim: streaming on PATH..." line, or "" when there is none.
std::string streamingPath(const std::string& out);
