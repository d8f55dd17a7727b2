#include "os/regularFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

std::string notRegularFile(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) return std::strerror(errno);
    if (S_ISREG(status.st_mode)) return {};
    return S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
}
