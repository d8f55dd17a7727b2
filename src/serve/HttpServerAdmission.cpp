#include <event2/event.h>
#include <event2/listener.h>
#include <sys/socket.h>

#include <cerrno>
#include <string_view>

#include "os/UniqueFd.h"
#include "serve/HttpServer.h"

// Every connection holds a descriptor from its accept to its close, whether it ever sends a
// request or not, so all of them are counted, streams or not. Once they are all taken,
// libevent's listener stops accepting and onRefuse takes the queue instead.
void HttpServer::connectionBegun() {
    ++connections_;
    if (refusing_ || connections_ < limits_.connections) return;
    refusing_ = true;
    evconnlistener_disable(listener_);
    event_add(refuseEvent_, nullptr);
}

void HttpServer::connectionEnded() {
    if (ending_) return;
    --connections_;
    if (!refusing_) return;
    if (connections_ >= limits_.connections) {
        // onRefuse may have stood down for want of a descriptor: one is free again.
        event_add(refuseEvent_, nullptr);
        return;
    }
    refusing_ = false;
    event_del(refuseEvent_);
    evconnlistener_enable(listener_);
}

// Whoever connects while every connection is taken is answered at once and closed: the
// descriptor is held for that moment only, so no number of clients can take the descriptors
// that saving a frame needs.
void HttpServer::onRefuse(int listening, short, void* self) {
    static constexpr std::string_view refusal =
        "HTTP/1.1 503 Service Unavailable\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "Content-Length: 39\r\n"
        "Retry-After: 5\r\n"
        "Connection: close\r\n"
        "\r\n"
        "Too many connections; try again later.\n";
    auto* server = static_cast<HttpServer*>(self);
    // Connections libevent has let go of are released first: they may have been the ones
    // that took the last places, and the listener takes this newcomer once there is room.
    server->releaseAbandoned();
    if (!server->refusing_) return;
    // A bounded number at a time, so that a flood of connections leaves the loop to the rest.
    for (int taken = 0; taken < 64; ++taken) {
        UniqueFd connection(::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!connection) {
            // Out of descriptors after all: stand down until a connection ends, instead of
            // waking for ever on a queue that cannot be taken.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                event_del(server->refuseEvent_);
            }
            return;
        }
        // What the client has sent already is read first: a close with unread bytes would be
        // a reset, which may reach the client before the answer does.
        char request[4096];
        (void)::recv(connection.get(), request, sizeof request, MSG_DONTWAIT);
        (void)::send(connection.get(), refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
}
