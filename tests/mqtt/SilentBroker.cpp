/*
 * Plays a broker at the TCP level only: it listens on loopback, hands accepted connections to the
 * test and neither reads nor writes on them. The kernel completes connections waiting in the
 * backlog, so a client can connect before take() is called.
 */
#include "SilentBroker.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <stdexcept>

SilentBroker::SilentBroker(int port) : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // Set before bind, so that a fixed port can be bound again while old connections on it linger
    // in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listener_.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t size = sizeof address;
    if (!listener_ || ::bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_.get(), 16) != 0 ||
        ::getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    port_ = ntohs(address.sin_port);
}

std::string SilentBroker::url(const std::string& prefix, bool tls) const {
    return std::string(tls ? "mqtts://" : "mqtt://") + "127.0.0.1:" + std::to_string(port_) + "/" + prefix;
}

UniqueFd SilentBroker::take(std::chrono::milliseconds timeout) {
    pollfd wait{listener_.get(), POLLIN, 0};
    // A timeout and a failed poll both end here, with an empty descriptor.
    if (::poll(&wait, 1, static_cast<int>(timeout.count())) != 1) return UniqueFd();
    return UniqueFd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
}

bool SilentBroker::heard(const UniqueFd& connection, std::chrono::milliseconds timeout) {
    pollfd wait{connection.get(), POLLIN, 0};
    // Polling leaves the bytes unread in the socket.
    return ::poll(&wait, 1, static_cast<int>(timeout.count())) == 1;
}
