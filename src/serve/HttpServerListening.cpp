#include <event2/http.h>
#include <event2/listener.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "os/UniqueFd.h"
#include "serve/HttpServer.h"

namespace {
// A listening socket on the first of the address's forms that takes one; the reason otherwise.
// The kernel's longest queue: a burst of connections waits there to be taken or refused,
// instead of having its SYNs dropped and sent again a second later.
UniqueFd listeningSocket(const addrinfo* found, std::string& problem) {
    for (const addrinfo* form = found; form != nullptr; form = form->ai_next) {
        UniqueFd socket(
            ::socket(form->ai_family, form->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, form->ai_protocol));
        int on = 1;
        if (socket && ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            ::bind(socket.get(), form->ai_addr, form->ai_addrlen) == 0 &&
            ::listen(socket.get(), SOMAXCONN) == 0) {
            return socket;
        }
        problem = std::strerror(errno);
    }
    return {};
}
}  // namespace

// The socket is made here rather than by libevent, so that a name that does not resolve or an
// address that cannot be taken is told in one line with its reason, and so that the socket is
// at hand to refuse connections on while they are all taken.
std::string HttpServer::listen(const ServeAddress& address) {
    std::string failed = "Failed to listen on " + address.host + ":" + std::to_string(address.port) + ": ";
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    int code = ::getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found);
    if (code != 0) return failed + (code == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(code));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned(found, &::freeaddrinfo);
    std::string problem = "no address to listen on";
    UniqueFd socket = listeningSocket(found, problem);
    if (!socket) return failed + problem;
    evhttp_bound_socket* bound = evhttp_accept_socket_with_handle(http_, socket.get());
    if (bound == nullptr) return failed + "libevent could not take the socket";
    // evhttp closes it from here on.
    int listening = socket.release();
    listener_ = evhttp_bound_socket_get_listener(bound);
    sockaddr_storage bound_address{};
    socklen_t length = sizeof bound_address;
    if (getsockname(listening, reinterpret_cast<sockaddr*>(&bound_address), &length) == 0) {
        port_ = ntohs(bound_address.ss_family == AF_INET6
                          ? reinterpret_cast<sockaddr_in6*>(&bound_address)->sin6_port
                          : reinterpret_cast<sockaddr_in*>(&bound_address)->sin_port);
    }
    return {};
}
