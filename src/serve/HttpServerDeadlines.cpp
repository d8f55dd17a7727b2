#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <sys/socket.h>

#include "serve/HttpServer.h"

// libevent times a request's reading by inactivity only, so a client sending one byte a second
// would hold its connection for ever. Each connection's bufferevent is made here, with a
// deadline of our own for the whole request, and a reference that keeps it alive for us until
// the request comes or the deadline passes, whatever libevent does with it meanwhile.
bufferevent* HttpServer::onConnection(event_base* base, void* self) {
    auto* server = static_cast<HttpServer*>(self);
    bufferevent* buffer = bufferevent_socket_new(base, -1, BEV_OPT_CLOSE_ON_FREE);
    if (buffer == nullptr) return nullptr;
    bufferevent_incref(buffer);
    server->pending_.push_back(Pending{server, buffer, nullptr});
    Pending& pending = server->pending_.back();
    pending.deadline = evtimer_new(base, &HttpServer::onDeadline, &pending);
    timeval limit{static_cast<time_t>(server->limits_.request.count()), 0};
    evtimer_add(pending.deadline, &limit);
    return buffer;
}

void HttpServer::requestCame(evhttp_request* request) {
    bufferevent* buffer = evhttp_connection_get_bufferevent(evhttp_request_get_connection(request));
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->buffer == buffer) {
            release(it);
            return;
        }
    }
}

// The request is still not whole. If libevent still reads it (its callbacks are still set),
// the socket is shut down: libevent reads the end and closes the connection in its own way.
void HttpServer::onDeadline(int, short, void* pendingPointer) {
    auto* pending = static_cast<Pending*>(pendingPointer);
    HttpServer* server = pending->server;
    bufferevent_data_cb reading = nullptr;
    bufferevent_data_cb writing = nullptr;
    bufferevent_event_cb happening = nullptr;
    void* argument = nullptr;
    bufferevent_getcb(pending->buffer, &reading, &writing, &happening, &argument);
    if (happening != nullptr) {
        ::shutdown(bufferevent_getfd(pending->buffer), SHUT_RDWR);
        ++server->counts_.clientsDropped;
    }
    for (auto it = server->pending_.begin(); it != server->pending_.end(); ++it) {
        if (&*it == pending) {
            server->release(it);
            return;
        }
    }
}

void HttpServer::release(std::list<Pending>::iterator pending) {
    event_free(pending->deadline);
    bufferevent_decref(pending->buffer);
    pending_.erase(pending);
}
