#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <sys/socket.h>

#include <iterator>

#include "serve/HttpServer.h"

namespace {
// Whether libevent still uses the connection: it clears the callbacks when it frees its side.
bool libeventHolds(bufferevent* buffer) {
    bufferevent_data_cb reading = nullptr;
    bufferevent_data_cb writing = nullptr;
    bufferevent_event_cb happening = nullptr;
    void* argument = nullptr;
    bufferevent_getcb(buffer, &reading, &writing, &happening, &argument);
    return happening != nullptr;
}
}  // namespace

// libevent times a request's reading by inactivity only, so a client sending one byte a second
// would hold its connection for ever. Each connection's bufferevent is made here, with a
// deadline of our own for the whole request, and a reference that keeps it alive for us until
// the request comes or the deadline passes, whatever libevent does with it meanwhile.
bufferevent* HttpServer::onConnection(event_base* base, void* self) {
    auto* server = static_cast<HttpServer*>(self);
    server->releaseAbandoned();
    bufferevent* buffer = bufferevent_socket_new(base, -1, BEV_OPT_CLOSE_ON_FREE);
    if (buffer == nullptr) return nullptr;
    server->connectionBegun();
    // libevent reads whatever a client sends, even once it has refused the request, and
    // keeps it until the connection is freed. No request that is answered needs more than its
    // line and its headers, so reading stops there: the rest waits in the kernel, not here.
    bufferevent_setwatermark(buffer, EV_READ, 0,
                             static_cast<std::size_t>(2 * server->limits_.headerBytes + 1024));
    bufferevent_incref(buffer);
    server->pending_.push_back(Pending{server, buffer, nullptr});
    Pending& pending = server->pending_.back();
    pending.deadline = evtimer_new(base, &HttpServer::onDeadline, &pending);
    timeval limit{static_cast<time_t>(server->limits_.request.count()), 0};
    evtimer_add(pending.deadline, &limit);
    return buffer;
}

// Whether the connection's request was awaited; it then stays counted until its close.
bool HttpServer::requestCame(evhttp_request* request) {
    bufferevent* buffer = evhttp_connection_get_bufferevent(evhttp_request_get_connection(request));
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->buffer == buffer) {
            release(it);
            return true;
        }
    }
    return false;
}

// libevent has let go of these (its callbacks are gone): it answered a request it refused
// itself, or the client went away. Our reference alone keeps their descriptors open, so they
// are given back as soon as a new connection comes, not at their deadline.
void HttpServer::releaseAbandoned() {
    for (auto it = pending_.begin(); it != pending_.end();) {
        auto next = std::next(it);
        if (!libeventHolds(it->buffer)) {
            release(it);
            connectionEnded();
        }
        it = next;
    }
}

// The request is still not whole. If libevent still reads it (its callbacks are still set),
// the socket is shut down: libevent reads the end and closes the connection in its own way.
void HttpServer::onDeadline(int, short, void* pendingPointer) {
    auto* pending = static_cast<Pending*>(pendingPointer);
    HttpServer* server = pending->server;
    if (libeventHolds(pending->buffer)) {
        ::shutdown(bufferevent_getfd(pending->buffer), SHUT_RDWR);
        ++server->counts_.clientsDropped;
    }
    for (auto it = server->pending_.begin(); it != server->pending_.end(); ++it) {
        if (&*it == pending) {
            server->release(it);
            server->connectionEnded();
            return;
        }
    }
}

void HttpServer::release(std::list<Pending>::iterator pending) {
    event_free(pending->deadline);
    bufferevent_decref(pending->buffer);
    pending_.erase(pending);
}
