#include "app/serving.h"

#include <iostream>

#include "serve/RecentRecords.h"

#ifdef VIEWER_SERVE
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "serve/HttpServer.h"
#include "serve/accessToken.h"
#include "serve/hostAddresses.h"
#endif

#ifdef VIEWER_SERVE
namespace {
// What to tell a user to type for the address served on, brackets around IPv6 ones. A wildcard
// (0.0.0.0, ::) is no address another machine can use: the machine's own addresses are named
// instead, or its name when it has none but loopback.
std::vector<std::string> reachableHosts(const std::string& host) {
    auto bracketed = [](const std::string& name) {
        return name.find(':') != std::string::npos ? "[" + name + "]" : name;
    };
    if (host != "0.0.0.0" && host != "::") return {bracketed(host)};
    // An IPv6 wildcard takes IPv4 clients too, unless the system is set otherwise.
    std::vector<std::string> hosts;
    for (int family : host == "::" ? std::vector<int>{AF_INET6, AF_INET} : std::vector<int>{AF_INET}) {
        for (const std::string& address : hostAddresses(family)) hosts.push_back(bracketed(address));
    }
    if (hosts.empty()) {
        char name[256] = {};
        hosts.emplace_back(::gethostname(name, sizeof name - 1) == 0 && name[0] != '\0' ? name : "localhost");
    }
    return hosts;
}
}  // namespace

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
    std::vector<std::string> hosts = reachableHosts(address.host);
    std::cout << "Serving on http://" << hosts[0] << ":" << server_->port() << "/"
              << (tokenMade ? "?token=" + token : std::string());
    for (std::size_t i = 1; i < hosts.size(); ++i) std::cout << (i == 1 ? " (also on " : ", ") << hosts[i];
    std::cout << (hosts.size() > 1 ? ")" : "") << std::endl;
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
