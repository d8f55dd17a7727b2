/*
 * Checks files through their open descriptors rather than their paths, so the file tested is the
 * very one that will be read.
 */
#include "os/regularFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

UniqueFd openRegularFile(const std::string& path, std::string& problem) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    struct stat status {};
    // A failed open skips fstat, so errno still belongs to the call that failed.
    if (!fd || ::fstat(fd.get(), &status) != 0) {
        problem = std::strerror(errno);
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        problem = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return {};
    }
    return fd;
}

std::string notPrivateFile(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::strerror(errno);
    // Any group or other bit counts: 0640 leaves 040 and is refused, 0600 leaves 0.
    if ((status.st_mode & 077) == 0) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return std::string("others may read it (mode ") + mode + "); only its owner may: chmod 600 " + path;
}
