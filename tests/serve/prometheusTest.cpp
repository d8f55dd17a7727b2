// A real Prometheus on 127.0.0.1 scrapes /metrics of a viewer behind the simulated head, and is
// asked through its HTTP API what it has seen, as a plant's monitoring would ask it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>

#include "Child.h"
#include "TempDir.h"
#include "expected.h"
#include "servedViewer.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// A port of 127.0.0.1 that nobody listens on now, for a server that cannot be given port 0.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

// The port from the viewer's "Serving on http://127.0.0.1:PORT/".
int servedPort(const std::string& out) {
    std::smatch match;
    return std::regex_search(out, match, std::regex("Serving on http://127\\.0\\.0\\.1:([0-9]+)/"))
               ? std::stoi(match[1])
               : 0;
}

class Prometheus {
public:
    Prometheus(const fs::path& dir, int target) : dir_(dir) {
        config_ = dir / "prometheus.yml";
        std::ofstream(config_) << "global:\n  scrape_interval: 1s\n  scrape_timeout: 1s\n"
                                  "scrape_configs:\n  - job_name: viewer\n    static_configs:\n"
                                  "      - targets: ['127.0.0.1:"
                               << target << "']\n";
    }
    ~Prometheus() {
        if (server_) {
            server_->signal(SIGTERM);
            server_->wait(30s);
        }
    }
    // Starts it on a free port; another port when a client of another test took that one first.
    bool ready() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = freePort();
            server_ = std::make_unique<Child>(std::vector<std::string>{
                PROMETHEUS_BINARY, "--config.file=" + config_.string(),
                "--storage.tsdb.path=" + (dir_ / ("data" + std::to_string(attempt))).string(),
                "--web.listen-address=127.0.0.1:" + std::to_string(port_)});
            if (server_->waitForErr("Server is ready to receive web requests.", 60s)) return true;
            if (server_->err().find("address already in use") == std::string::npos) return false;
            server_->wait(30s);
        }
        return false;
    }
    std::string log() const { return server_ ? server_->err() : std::string(); }

    // The newest value of an instant query with one series; nullopt while there is none.
    std::optional<double> query(const std::string& expression) const {
        RunResult answer = client({"curl", "-s", "--data-urlencode", "query=" + expression,
                                   "http://127.0.0.1:" + std::to_string(port_) + "/api/v1/query"});
        std::smatch match;
        if (!std::regex_search(answer.out, match, std::regex("\"value\":\\[[0-9.e+]+,\"([^\"]+)\"\\]"))) {
            return std::nullopt;
        }
        return std::stod(match[1]);
    }

private:
    fs::path dir_;
    fs::path config_;
    int port_ = 0;
    std::unique_ptr<Child> server_;
};
}  // namespace

TEST(Prometheus, ScrapesTheFramesRisingAndTheLastDistanceOfTheCsv) {
    TempDir dir;
    const fs::path link = dir.path() / "ttyHEAD";
    const fs::path csv = dir.path() / "run.csv";
    auto head = std::make_unique<Child>(std::vector<std::string>{HEADSIM_BINARY, "--link", link.string(),
                                                                 "--fps", "20", "--ramp", "100:900:7"});
    ASSERT_TRUE(head->waitForOut("headsim: streaming on", 20s)) << head->err();
    Child viewer(
        {MAIN_BINARY, "-p", link.string(), "--serve", "127.0.0.1:0", "--csv", csv.string(), "--no-window"},
        dir.path(), withoutDisplay);
    ASSERT_TRUE(viewer.waitForOut("OPENED!\n", 20s)) << viewer.err();
    const int target = servedPort(viewer.out());
    ASSERT_GT(target, 0) << viewer.out();
    Prometheus prometheus(dir.path(), target);
    ASSERT_TRUE(prometheus.ready()) << prometheus.log();

    const std::string frames = "profilometer_frames_received_total";
    std::optional<double> first;
    ASSERT_TRUE(eventually([&] { return (first = prometheus.query(frames)).value_or(0) > 0; }, 60s, 200ms))
        << prometheus.log();
    EXPECT_TRUE(eventually([&] { return prometheus.query(frames).value_or(0) > *first; }, 60s, 200ms));

    // The head goes away: its last distance stays the newest, and the CSV's last row holds it.
    // SIGTERM, not the Child's SIGKILL: headsim then takes its link away before its pty, whose
    // number goes to the next pty opened on the machine; through a link left behind, the viewer,
    // still waiting for its head, would take and lock another test's head.
    head->signal(SIGTERM);
    ASSERT_EQ(head->wait(20s), 0) << head->err();
    ASSERT_TRUE(viewer.waitForErr("Lost CDC device", 20s)) << viewer.err();
    auto csvLastDistance = [&]() -> std::optional<double> {
        std::vector<std::string> rows = linesOf(csv);
        if (rows.size() < 2) return std::nullopt;
        return std::stod(csvFields(rows.back()).at(3));
    };
    std::optional<double> scraped;
    std::optional<double> written;
    EXPECT_TRUE(eventually(
        [&] {
            scraped = prometheus.query("profilometer_distance_meters");
            written = csvLastDistance();
            return scraped && written && std::abs(*scraped * 1000 - *written) < 1e-6;
        },
        60s, 200ms))
        << "scraped " << scraped.value_or(-1) << " m, the CSV's last row " << written.value_or(-1) << " mm";
    EXPECT_TRUE(eventually([&] { return prometheus.query("profilometer_reconnects_total").value_or(0) >= 1; },
                           60s, 200ms));
    EXPECT_TRUE(eventually(
        [&] { return prometheus.query("profilometer_link_state{state=\"reopening\"}").value_or(0) == 1; },
        60s, 200ms));
    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.wait(20s), 0) << viewer.err();
}
