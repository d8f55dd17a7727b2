#include "app/serving.h"

#include <iostream>

#include "serve/RecentRecords.h"

#ifdef VIEWER_SERVE
#include "serve/HttpServer.h"
#include "serve/accessToken.h"
#endif

#ifdef VIEWER_SERVE
Serving::Serving() = default;
Serving::~Serving() { stop(); }

bool Serving::start(const Settings& settings, FrameFeed& feed, const std::atomic<LinkState>* link,
                    std::function<void(MetricsSample&)> metrics) {
    if (settings.serve.empty()) return true;
    ServeAddress address;
    parseServeAddress(settings.serve, address);
    std::string token;
    bool tokenMade = false;
    if (!settings.serveTokenFile.empty()) {
        std::string problem = readTokenFile(settings.serveTokenFile, token);
        if (!problem.empty()) {
            std::cerr << problem << std::endl;
            return false;
        }
    } else if (!isLoopbackHost(address.host)) {
        token = generateToken();
        tokenMade = true;
    }
    server_ = std::make_unique<HttpServer>(feed, link);
    recent_ = std::make_unique<RecentRecords>();
    feed.addEveryFrameReader([recent = recent_.get()](const FedFrame& frame) { recent->add(frame.record); });
    server_->sendWithPage(recent_.get());
    server_->setMetricsSource(std::move(metrics));
    if (!settings.csvPath.empty()) {
        // The run goes on without the download: the CSV itself is written all the same.
        std::string problem = server_->offerCsv(settings.csvPath);
        if (!problem.empty()) std::cerr << problem << std::endl;
    }
    std::string problem = server_->start(address, token);
    if (!problem.empty()) {
        std::cerr << problem << std::endl;
        server_.reset();
        return false;
    }
    std::string host = address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
    std::cout << "Serving on http://" << host << ":" << server_->port() << "/"
              << (tokenMade ? "?token=" + token : std::string()) << std::endl;
    return true;
}

void Serving::stop() {
    if (server_) server_->stop();
    server_.reset();
}
#else
// Built without libevent: --serve is refused when the command line is read.
class HttpServer {};
Serving::Serving() = default;
Serving::~Serving() = default;
bool Serving::start(const Settings&, FrameFeed&, const std::atomic<LinkState>*,
                    std::function<void(MetricsSample&)>) {
    return true;
}
void Serving::stop() {}
#endif
