#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "app/commandLine.h"
#include "link/FrameFeed.h"
#include "link/linkState.h"

class HttpServer;
class RecentRecords;
struct MetricsSample;

// The HTTP server of --serve, beside the window or without one, for the run's length.
class Serving {
public:
    Serving();
    ~Serving();

    // With --serve: reads or makes the token, starts the server on the frames of `feed` and
    // says on standard output where it serves (with a token it made, once). On a failure writes
    // its reason on standard error and gives false: the program then ends with status 1.
    // The records of the last seconds go with the page; they are taken from `feed` with every
    // frame, so start before frames are fed. `metrics` adds to /metrics what the server does
    // not keep itself.
    bool start(const Settings& settings, FrameFeed& feed, const std::atomic<LinkState>* link,
               std::function<void(MetricsSample&)> metrics = {});
    // Ends every connection; after the receiving thread has ended and the feed is closed.
    void stop();

private:
    std::unique_ptr<HttpServer> server_;
    // Fed by the receiving thread through the feed for the whole run, so it outlives stop.
    std::unique_ptr<RecentRecords> recent_;
};
