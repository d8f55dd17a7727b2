#include "headsim/stableLink.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

StableLink::StableLink(std::string path, std::string target)
    : path_(std::move(path)), target_(std::move(target)) {
    // An old link is replaced; anything else at the path is somebody's file and stays.
    std::error_code error;
    auto status = std::filesystem::symlink_status(path_, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_symlink(status)) {
        throw std::runtime_error("link " + path_ + ": exists and is not a symlink");
    }
    std::string temporary = path_ + ".headsim-" + std::to_string(getpid());
    ::unlink(temporary.c_str());  // a leftover of a run with the same process id, if any
    if (::symlink(target_.c_str(), temporary.c_str()) != 0) {
        throw std::runtime_error("symlink " + temporary + ": " + std::strerror(errno));
    }
    if (::rename(temporary.c_str(), path_.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        throw std::runtime_error("rename " + temporary + " to " + path_ + ": " + std::strerror(error));
    }
}

StableLink::~StableLink() {
    std::error_code error;
    if (std::filesystem::read_symlink(path_, error) == target_ && !error) {
        ::unlink(path_.c_str());
    }
}
