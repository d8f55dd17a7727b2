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

int nextImageNumber(int folder) {
    // A descriptor of its own for the listing, which closedir closes.
    int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = own < 0 ? nullptr : ::fdopendir(own);
    if (entries == nullptr) {
        if (own >= 0) ::close(own);
        return 0;
    }
    int next = 0;
    while (const dirent* entry = ::readdir(entries)) {
        std::optional<int> number = imageNumberOf(entry->d_name);
        if (number && *number < INT_MAX && *number >= next) {
            next = *number + 1;
        }
    }
    ::closedir(entries);
    return next;
}

UniqueFd createNewFile(int folder, const std::string& name) {
    return UniqueFd(::openat(folder, name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
}
