/*
 * Pushes a whole buffer through write(2), which may take only part of it at a time, and folds the
 * outcome of write and close into one errno value.
 */
#include "os/writeAll.h"

#include <unistd.h>

#include <cerrno>

bool writeAll(int fd, const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written == -1 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;  // a file that takes nothing would otherwise be written for ever
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int writeAndClose(UniqueFd& file, const unsigned char* bytes, std::size_t size) {
    bool written = writeAll(file.get(), bytes, size);
    // Read before the close, which may overwrite errno; a failed write's reason wins over the
    // close's.
    int error = written ? 0 : errno;
    if (file.close() != 0 && written) {
        error = errno;
    }
    return error;
}
