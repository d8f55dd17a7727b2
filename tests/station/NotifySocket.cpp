/*
 * Binds a datagram socket to a path and reads it one message at a time, always under a time limit.
 * next() takes a single datagram off the socket; until() calls it repeatedly and asks holds()
 * after each one whether to stop. A datagram read by either is gone from the queue, so a later
 * call starts with the one after it.
 */
#include "NotifySocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <sstream>
#include <stdexcept>

NotifySocket::NotifySocket(std::filesystem::path path)
    : path_(std::move(path)), socket_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero: with Linux's 108-byte sun_path, 107 characters fit
    // and 108 are refused, which keeps the strcpy below in bounds.
    if (!socket_ || path_.string().size() >= sizeof address.sun_path) {
        throw std::runtime_error("notify socket: cannot make it");
    }
    std::strcpy(address.sun_path, path_.c_str());
    if (::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error(std::string("notify socket: bind: ") + std::strerror(errno));
    }
}

std::optional<std::string> NotifySocket::next(std::chrono::milliseconds timeout) {
    pollfd waiting{socket_.get(), POLLIN, 0};
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
    char buffer[4096];
    ssize_t count = ::recv(socket_.get(), buffer, sizeof buffer, 0);
    if (count < 0) return std::nullopt;
    return std::string(buffer, static_cast<std::size_t>(count));
}

std::vector<std::string> NotifySocket::until(const std::string& assignment,
                                             std::chrono::milliseconds timeout) {
    // One deadline covers the whole wait, so messages that don't match cannot prolong it.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> messages;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // Once the deadline has passed, the remainder is negative, which poll would take as no
        // limit at all; zero still picks up a datagram already queued.
        std::optional<std::string> message = next(std::max(left, std::chrono::milliseconds(0)));
        if (!message) return {};
        messages.push_back(*message);
        if (holds(*message, assignment)) return messages;
    }
}

bool holds(const std::string& message, const std::string& assignment) {
    std::istringstream lines(message);
    // Whole lines are compared, so "READY=1" is not found in "READY=10".
    for (std::string line; std::getline(lines, line);) {
        if (line == assignment) return true;
    }
    return false;
}
