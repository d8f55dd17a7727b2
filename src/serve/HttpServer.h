#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "link/FrameFeed.h"
#include "link/linkState.h"
#include "os/UniqueFd.h"
#include "serve/RecentRecords.h"
#include "serve/httpTexts.h"
#include "serve/metricsText.h"
#include "serve/serveAddress.h"

struct bufferevent;
struct evbuffer;
struct event;
struct event_base;
struct evconnlistener;
struct evhttp;
struct evhttp_connection;
struct evhttp_request;

// What the server allows its clients. These hold for everyone, before any token is asked for.
struct ServeLimits {
    int clients = 32;                 // streams and event streams at once; 503 past it
    int connections = 0;              // connections of any kind at once; 0: from the descriptor limit
    std::chrono::seconds idle{10};    // a client taking nothing for this long is dropped
    std::chrono::seconds request{5};  // a request not whole within this is dropped
    long headerBytes = 8192;          // the request line, and the headers, each at most
};

// The viewer's HTTP server: the page, the MJPEG stream, the newest frame, the frames' records
// as Server-Sent Events, and the status. It runs on two threads of its own: libevent's loop,
// which does all the HTTP work, and a watcher that waits on the frame feed while a stream is
// open and wakes the loop for each frame. Frames are read from the feed only, never waited for
// by the receiver: a client is sent the newest frame once it has taken the one before, and the
// frames in between are skipped and counted. Without a stream open, the watcher sleeps and
// the loop waits for connections only.
//
// start and stop are called from one thread (main); everything else runs on the loop thread.
class HttpServer {
public:
    HttpServer(const FrameFeed& feed, const std::atomic<LinkState>* link);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on the address and starts the threads. `token`: what every request must carry;
    // empty for none. One line naming what failed otherwise, empty when serving.
    std::string start(const ServeAddress& address, const std::string& token, const ServeLimits& limits = {});
    // Before start: the records that go with the page, for its chart; none without.
    void sendWithPage(const RecentRecords* recent) { recent_ = recent; }
    // Adds to a /metrics sample what the server does not keep itself (the receiver's and the
    // broker's counts). Given before start; called on the loop thread at each scrape.
    using MetricsSource = std::function<void(MetricsSample&)>;
    void setMetricsSource(MetricsSource source) { metricsSource_ = std::move(source); }
    // Before start: the run's CSV file, then served at /run.csv (its whole rows) and linked from
    // the page. One line naming what failed, empty when offered.
    std::string offerCsv(const std::string& path);
    // The port listened on, once started (the one chosen when 0 was asked for).
    int port() const { return port_; }
    // Ends every connection and both threads; the server cannot start again.
    void stop();

private:
    // A stream (MJPEG parts or events) being sent to one client.
    struct Stream {
        HttpServer* server;
        evhttp_request* request;
        evhttp_connection* connection;
        bool events;           // Server-Sent Events instead of MJPEG parts
        long lastSent = 0;     // sequence of the last frame sent, 0 before the first
        bool sending = false;  // a part is on its way and not yet taken
        std::chrono::steady_clock::time_point sentAt{};  // when that part was handed to libevent
    };
    // A connection whose request has not yet come whole; its bufferevent is kept alive by a
    // reference of ours until the request comes, its deadline passes, or a newcomer finds that
    // libevent has let go of it.
    struct Pending {
        HttpServer* server;
        bufferevent* buffer;
        event* deadline;
    };

    std::string listen(const ServeAddress& address);
    void runLoop();
    static void onStop(int, short, void* self);
    void watchFeed();
    void setWatching(bool watching);

    // Requests.
    static void onRequest(evhttp_request* request, void* self);
    void route(evhttp_request* request);
    bool authorised(evhttp_request* request) const;
    void reply(evhttp_request* request, int code, const char* reason, const std::string& body,
               const char* type = "text/plain; charset=utf-8");
    static void sendReply(evhttp_request* request, int code, const char* reason, evbuffer* body);
    void replyFrame(evhttp_request* request);
    bool hostAllowed(evhttp_request* request) const;
    static void onAnsweredClosed(evhttp_connection*, void* self);
    void replyMetrics(evhttp_request* request);
    void replyCsv(evhttp_request* request);

    // Streams.
    void startStream(evhttp_request* request, bool events);
    static void onFrame(int, short, void* self);
    void sendNewest(Stream& stream, const FedFrame& newest);
    static void onPartTaken(evhttp_connection*, void* stream);
    static void onClosed(evhttp_connection* connection, void* stream);

    // Request deadlines.
    static bufferevent* onConnection(event_base* base, void* self);
    static void onDeadline(int, short, void* pending);
    bool requestCame(evhttp_request* request);
    void release(std::list<Pending>::iterator pending);
    void releaseAbandoned();

    // Connections at once: counted from the accept to the close, and refused past the limit.
    void connectionBegun();
    void connectionEnded();
    static void onRefuse(int listening, short, void* self);

    const FrameFeed& feed_;
    const std::atomic<LinkState>* link_;
    const RecentRecords* recent_ = nullptr;  // set before start; it locks itself
    std::string token_;
    ServeLimits limits_;
    bool loopback_ = false;  // listening on loopback: only requests named for loopback are answered
    int port_ = 0;

    // libevent's objects: made by start on the calling thread, then used by the loop thread
    // alone, and freed by stop after the loop thread has ended.
    event_base* base_ = nullptr;
    evhttp* http_ = nullptr;
    event* frameEvent_ = nullptr;         // made active by the watcher for each new frame
    event* stopEvent_ = nullptr;          // made active by stop
    evconnlistener* listener_ = nullptr;  // evhttp's, on the listening socket
    event* refuseEvent_ = nullptr;        // accepts and refuses while the connections are all taken
    std::list<Stream> streams_;
    std::list<Pending> pending_;
    ServerCounts counts_;  // loop thread only; /status reports it
    // Connections open, and whether new ones are refused: loop thread only, and stop once the
    // loop has ended; `ending_` tells the closes of stop's own freeing from the clients'.
    int connections_ = 0;
    bool refusing_ = false;
    bool ending_ = false;
    MetricsSource metricsSource_;  // set before start, then called by the loop thread
    // The CSV file offered for download, none without: opened before start, then read by the
    // loop thread alone.
    UniqueFd csvFile_;
    std::string csvName_;

    std::thread loop_;
    std::thread watcher_;
    // Whether a stream is open, and whether the server stops. Written by the loop thread and
    // by stop, read by the watcher; under watchMutex_, and watchChanged_ wakes the watcher.
    std::mutex watchMutex_;
    std::condition_variable watchChanged_;
    bool watching_ = false;
    bool stopping_ = false;
};
