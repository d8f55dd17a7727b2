#include "serve/HttpServer.h"

#include <event2/buffer.h>
#include <event2/bufferevent.h>
#include <event2/event.h>
#include <event2/http.h>
#include <event2/listener.h>
#include <event2/thread.h>

#include <mutex>

#include "os/descriptorLimit.h"
#include "serve/connectionCap.h"

namespace {
// libevent's locks must be in place before the first event base is made, once per process.
void useThreads() {
    static std::once_flag once;
    std::call_once(once, [] { evthread_use_pthreads(); });
}
}  // namespace

HttpServer::HttpServer(const FrameFeed& feed, const std::atomic<LinkState>* link)
    : feed_(feed), link_(link) {}

HttpServer::~HttpServer() { stop(); }

std::string HttpServer::start(const ServeAddress& address, const std::string& token,
                              const ServeLimits& limits) {
    token_ = token;
    limits_ = limits;
    useThreads();
    base_ = event_base_new();
    http_ = base_ != nullptr ? evhttp_new(base_) : nullptr;
    if (http_ == nullptr) {
        return "Failed to start the HTTP server: libevent could not make its event loop";
    }
    // Every method reaches onRequest, which answers 405 to all but GET and HEAD; libevent's own
    // answer to a method it is told to refuse would be 501.
    evhttp_set_allowed_methods(http_, EVHTTP_REQ_GET | EVHTTP_REQ_HEAD | EVHTTP_REQ_POST | EVHTTP_REQ_PUT |
                                          EVHTTP_REQ_DELETE | EVHTTP_REQ_OPTIONS | EVHTTP_REQ_TRACE |
                                          EVHTTP_REQ_CONNECT | EVHTTP_REQ_PATCH);
    evhttp_set_max_headers_size(http_, limits_.headerBytes);
    evhttp_set_max_body_size(http_, 0);
    // A request answered before it was read whole (too long) is read to its end before the
    // connection closes, so that the client sees the answer instead of a reset.
    evhttp_set_flags(http_, EVHTTP_SERVER_LINGERING_CLOSE);
    // libevent's own timeout is one of inactivity: a stream whose client takes nothing for this
    // long is dropped by it. The whole request's deadline is onConnection's.
    evhttp_set_timeout(http_, static_cast<int>(limits_.idle.count()));
    evhttp_set_gencb(http_, &HttpServer::onRequest, this);
    evhttp_set_bevcb(http_, &HttpServer::onConnection, this);
    std::string problem = listen(address);
    if (!problem.empty()) return problem;
    loopback_ = isLoopbackHost(address.host);
    if (limits_.connections <= 0) limits_.connections = connectionCap(descriptorLimit());
    refuseEvent_ =
        event_new(base_, evconnlistener_get_fd(listener_), EV_READ | EV_PERSIST, &HttpServer::onRefuse, this);
    frameEvent_ = event_new(base_, -1, 0, &HttpServer::onFrame, this);
    stopEvent_ = event_new(base_, -1, 0, &HttpServer::onStop, this);
    loop_ = std::thread([this] { runLoop(); });
    watcher_ = std::thread([this] { watchFeed(); });
    return {};
}

void HttpServer::runLoop() {
    // Runs until stop breaks it: the listening socket keeps the loop busy even without clients.
    event_base_loop(base_, EVLOOP_NO_EXIT_ON_EMPTY);
}

void HttpServer::stop() {
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        stopping_ = true;
    }
    watchChanged_.notify_all();
    if (stopEvent_ != nullptr) event_active(stopEvent_, 0, 0);
    if (loop_.joinable()) loop_.join();
    if (watcher_.joinable()) watcher_.join();
    // The loop has ended: what is left is freed here, on the calling thread alone. Freeing the
    // server closes every connection; onClosed forgets each stream as it goes, and the count of
    // connections is no longer kept.
    ending_ = true;
    if (refuseEvent_ != nullptr) event_free(refuseEvent_);
    refuseEvent_ = nullptr;
    if (http_ != nullptr) evhttp_free(http_);
    http_ = nullptr;
    while (!pending_.empty()) release(pending_.begin());
    if (frameEvent_ != nullptr) event_free(frameEvent_);
    if (stopEvent_ != nullptr) event_free(stopEvent_);
    frameEvent_ = stopEvent_ = nullptr;
    if (base_ != nullptr) event_base_free(base_);
    base_ = nullptr;
}

// Every stream is ended as HTTP ends a reply, so that its client sees a whole answer, and the
// loop gets a moment to send those last bytes to the clients that still read.
void HttpServer::onStop(int, short, void* self) {
    auto* server = static_cast<HttpServer*>(self);
    for (Stream& stream : server->streams_) {
        // libevent frees the request and the connection once the end is sent: this stream must
        // not hear of it any more.
        evhttp_connection_set_closecb(stream.connection, nullptr, nullptr);
        evhttp_send_reply_end(stream.request);
    }
    server->streams_.clear();
    timeval moment{0, 200'000};
    event_base_loopexit(server->base_, &moment);
}

void HttpServer::setWatching(bool watching) {
    {
        std::lock_guard<std::mutex> lock(watchMutex_);
        watching_ = watching;
    }
    watchChanged_.notify_all();
}

// Waits on the feed only while a stream is open, so that frames cost the server nothing when
// nobody watches. The feed's wait is cut at intervals to see a stop or the last stream gone.
void HttpServer::watchFeed() {
    long seen = feed_.newest().sequence;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(watchMutex_);
            watchChanged_.wait(lock, [&] { return stopping_ || watching_; });
            if (stopping_) return;
        }
        FedFrame newest =
            feed_.waitNewer(seen, std::chrono::steady_clock::now() + std::chrono::milliseconds(250));
        if (newest.sequence > seen) {
            seen = newest.sequence;
            event_active(frameEvent_, 0, 0);
        } else if (feed_.closed()) {
            std::unique_lock<std::mutex> lock(watchMutex_);
            watchChanged_.wait(lock, [&] { return stopping_; });
            return;
        }
    }
}
