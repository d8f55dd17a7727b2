#include <event2/http.h>

#include <algorithm>

#include "serve/HttpServer.h"

// The newest frame and the server's own counts come from here; the rest from the source the
// viewer gave, so that the server needs to know neither the receiver nor the broker.
void HttpServer::replyMetrics(evhttp_request* request) {
    FedFrame newest = feed_.newest();
    MetricsSample sample;
    sample.frames = newest.tally;
    if (newest.sequence > 0) {
        sample.lastDistanceMm = newest.record.distance;
        // The calendar clock is what the record carries; a clock set back reads as no age.
        auto age = std::chrono::system_clock::now() - newest.record.time;
        sample.lastDistanceAge =
            std::max(std::chrono::duration<double>(age), std::chrono::duration<double>(0));
    }
    sample.link = link_->load();
    sample.clientsConnected = static_cast<int>(streams_.size());
    sample.clientsServed = counts_.clientsServed;
    if (metricsSource_) metricsSource_(sample);
    reply(request, 200, "OK", metricsText(sample), metricsContentType);
}
