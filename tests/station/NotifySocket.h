#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/UniqueFd.h"

// The socket a service manager listens on for sd_notify: a unix datagram socket, bound to a
// path that NOTIFY_SOCKET names. Each datagram is one message of newline-separated
// assignments ("READY=1\nSTATUS=...").
class NotifySocket {
public:
    explicit NotifySocket(std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }

    // The next message, or nullopt when none came within `timeout`.
    std::optional<std::string> next(std::chrono::milliseconds timeout);
    // Messages until one holds `assignment` (that one included, last); empty when the time ran
    // out first.
    std::vector<std::string> until(const std::string& assignment, std::chrono::milliseconds timeout);

private:
    std::filesystem::path path_;
    UniqueFd socket_;
};

// Whether a message holds the assignment as one of its lines.
bool holds(const std::string& message, const std::string& assignment);
