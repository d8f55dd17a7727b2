#include "os/regularFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

std::string notRegularFile(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::strerror(errno);
    if (S_ISREG(status.st_mode)) return {};
    return S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
}

std::string notPrivateFile(int fd, const std::string& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::strerror(errno);
    if ((status.st_mode & 077) == 0) return {};
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
    return std::string("others may read it (mode ") + mode + "); only its owner may: chmod 600 " + path;
}
