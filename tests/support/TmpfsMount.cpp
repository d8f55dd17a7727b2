#include "TmpfsMount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

TmpfsMount::TmpfsMount(const std::string& options) {
    mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
    if (!mounted_) reason_ = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
}

TmpfsMount::~TmpfsMount() {
    // Detached, so that a file a test left open cannot keep it; TempDir then removes the folder.
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

bool TmpfsMount::remountReadOnly() {
    return ::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
