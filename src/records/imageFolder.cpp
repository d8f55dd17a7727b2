#include "records/imageFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "records/imageName.h"

std::string openImageFolder(const std::string& path, UniqueFd& folder) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        return "Failed to create output folder " + path + ": " + error.message();
    }
    folder.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) {
        return "Failed to open output folder " + path + ": " + std::strerror(errno);
    }
    // Checked now, so that a run which could never save says so before the head is opened.
    if (::faccessat(folder.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        int reason = errno;
        folder.reset();
        return "Output folder " + path + " cannot be written: " + std::strerror(reason);
    }
    return {};
}

long long nextImageNumber(int folder) {
    // A descriptor of its own for the listing, which closedir closes.
    int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = own < 0 ? nullptr : ::fdopendir(own);
    if (entries == nullptr) {
        if (own >= 0) ::close(own);
        return 0;
    }
    long long next = 0;
    while (const dirent* entry = ::readdir(entries)) {
        std::optional<int> number = imageNumberOf(entry->d_name);
        if (number && *number >= next) {
            next = static_cast<long long>(*number) + 1;
        }
    }
    ::closedir(entries);
    return next;
}

std::string OutputFolder::open() { return path_.empty() ? std::string() : openImageFolder(path_, fd_); }

OutputFolder::Descriptor OutputFolder::descriptor() {
    if (path_.empty()) {
        return {AT_FDCWD, 0};
    }
    if (!fd_) {
        // Made as -s makes it; what keeps it from being made shows in the open that follows.
        std::error_code ignored;
        std::filesystem::create_directories(path_, ignored);
        fd_.reset(::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    return fd_ ? Descriptor{fd_.get(), 0} : Descriptor{-1, errno};
}

UniqueFd OutputFolder::duplicate() const {
    return UniqueFd(fd_ ? ::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0) : -1);
}
