/*
 * Pushes a buffer down the line in pieces, waiting before each write until the line can take
 * bytes; the caller's offset holds the progress.
 */
#include "headsim/lineWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

HeadLine::Wait writeBytes(HeadLine& line, const Bytes& bytes, std::size_t& offset, std::size_t chunk) {
    while (offset < bytes.size()) {
        HeadLine::Wait wait = line.waitWritable();
        if (wait != HeadLine::Wait::ready) return wait;
        // With 150 bytes and a chunk of 64 the pieces are at most 64, 64 and 22. A chunk of 0
        // would loop without end.
        std::size_t piece = std::min(chunk, bytes.size() - offset);
        ssize_t written = ::write(line.fd(), bytes.data() + offset, piece);
        if (written == -1) {
            // The line is non-blocking: a full queue says EAGAIN and the next poll waits.
            if (errno == EINTR || errno == EAGAIN) continue;
            throw std::runtime_error("write " + line.path() + ": " + std::strerror(errno));
        }
        offset += static_cast<std::size_t>(written);
    }
    return HeadLine::Wait::ready;
}
