// The viewer publishing to a real mosquitto broker, run as a user runs it: the messages a
// subscriber gets, the state and the will, a broker that goes away or never answers, TLS, and
// the start-ups that end at once.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Broker.h"
#include "Child.h"
#include "HeadlessViewer.h"
#include "Pty.h"
#include "TempDir.h"
#include "expected.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
std::vector<std::string> csvRows(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> rows;
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    if (!rows.empty()) rows.erase(rows.begin());  // the header
    return rows;
}

// The CSV row a distance message stands for: its fields, as the CSV writes them, in the CSV's
// order.
std::string rowOf(const std::string& json) {
    const char* names[] = {"time", "seconds", "frame", "distance_mm", "distance_fresh", "file", "image"};
    std::string row;
    for (const char* name : names) {
        std::string key = std::string("\"") + name + "\":";
        std::size_t at = json.find(key);
        if (at == std::string::npos) return "no " + std::string(name) + " in " + json;
        at += key.size();
        std::size_t end = json[at] == '"' ? json.find('"', at + 1) + 1 : json.find_first_of(",}", at);
        std::string value = json.substr(at, end - at);
        if (value.starts_with('"')) value = value.substr(1, value.size() - 2);
        if (value == "true" || value == "false") value = value == "true" ? "1" : "0";
        if (value == "null") value.clear();
        row += (row.empty() ? "" : ",") + value;
    }
    return row;
}

std::string stateOf(const std::string& json) {
    std::size_t at = json.find("\"state\":\"");
    return at == std::string::npos ? json : json.substr(at + 9, json.find('"', at + 9) - at - 9);
}

bool hasState(Child& subscriber, const std::string& topic, const std::string& state) {
    return eventually(
        [&] {
            subscriber.waitForOut(state, 20ms);
            for (const std::string& payload : payloadsOn(subscriber.out(), topic)) {
                if (stateOf(payload) == state) return true;
            }
            return false;
        },
        20s);
}

std::size_t countOn(Child& subscriber, const std::string& topic) {
    subscriber.waitForOut("\n\n", 20ms);  // takes what has arrived
    return payloadsOn(subscriber.out(), topic).size();
}
}  // namespace

// Every frame's message in order, as the CSV has it; the state retained, and "offline" from the
// broker's will when the viewer is killed. With QoS 0 and 1 alike.
TEST(Publishing, EveryFrameInOrderAsTheCsvAndOfflineWhenKilled) {
    for (const char* qos : {"0", "1"}) {
        SCOPED_TRACE(std::string("QoS ") + qos);
        Broker broker;
        TempDir cwd;
        HeadlessViewer viewer(
            {"-s", "--csv", "run.csv", "--mqtt", broker.url("line1/head3"), "--mqtt-qos", qos}, cwd.path());
        auto subscriber = subscribe(broker, "line1/head3/#", {"-q", qos});
        ASSERT_TRUE(hasState(*subscriber, "line1/head3/state", "streaming")) << subscriber->out();

        const int frames = 20;
        for (int i = 0; i < frames; ++i) {
            ASSERT_TRUE(viewer.send(sampleFrame(600 + 37 * i, i), 300 + 7 * i)) << viewer.child().err();
        }
        ASSERT_TRUE(eventually([&] { return countOn(*subscriber, "line1/head3/distance") == frames; }, 20s))
            << subscriber->out();
        // The CSV is written by a queue of its own, which may come after the broker.
        std::vector<std::string> rows;
        ASSERT_TRUE(
            eventually([&] { return (rows = csvRows(cwd.path() / "run.csv")).size() == frames; }, 20s))
            << rows.size() << " rows";
        std::vector<std::string> payloads = payloadsOn(subscriber->out(), "line1/head3/distance");
        ASSERT_EQ(rows.size(), payloads.size());
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rowOf(payloads[i]), rows[i]);

        // A subscriber that comes later is given the state the broker retained.
        auto later = subscribe(broker, "line1/head3/state", {"-C", "1"});
        EXPECT_EQ(later->wait(20s), 0);
        EXPECT_EQ(stateOf(payloadsOn(later->out(), "line1/head3/state").at(0)), "streaming") << later->out();

        viewer.child().signal(SIGKILL);
        EXPECT_EQ(viewer.child().wait(30s), 128 + SIGKILL);
        EXPECT_TRUE(hasState(*subscriber, "line1/head3/state", "offline")) << subscriber->out();
        std::string last = payloadsOn(subscriber->out(), "line1/head3/state").back();
        EXPECT_EQ(last, std::string("{\"state\":\"offline\",\"version\":\"") + PROJECT_VERSION + "\"}");
    }
}

// The frames' bytes as received, on their own topic; and a clean end says "offline" too.
TEST(Publishing, FramesAreTheirJpegBytesAndAStopSaysOffline) {
    Broker broker;
    TempDir cwd;
    HeadlessViewer viewer({"--mqtt", broker.url("bench"), "--mqtt-frames", "1000", "--summary"}, cwd.path());
    // Payloads in hex, one a line: a JPEG holds newlines.
    auto subscriber = subscribe(broker, "bench/#", {"-F", "%t %x"});
    ASSERT_TRUE(eventually([&] { return countOn(*subscriber, "bench/state") > 0; }, 20s))
        << subscriber->out();
    std::vector<Bytes> frames;
    for (int i = 0; i < 4; ++i) {
        frames.push_back(sampleFrame(3000 + 500 * i, 40 + i));
        ASSERT_TRUE(viewer.send(frames.back(), 200 + i)) << viewer.child().err();
        // One frame at a time, so that none comes within the thousandth of a second of another.
        ASSERT_TRUE(eventually([&] { return countOn(*subscriber, "bench/frame") == frames.size(); }, 20s))
            << subscriber->out();
    }
    std::vector<std::string> payloads = payloadsOn(subscriber->out(), "bench/frame");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        std::string hex;
        for (unsigned char byte : frames[i]) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", byte);
            hex += digits;
        }
        EXPECT_EQ(payloads[i], hex) << "frame " << i;
    }
    viewer.child().signal(SIGTERM);
    EXPECT_EQ(viewer.child().wait(30s), 0);
    EXPECT_TRUE(viewer.child().err().ends_with(" messages published, 0 not delivered\n"))
        << viewer.child().err();
}

// The broker is killed and started again while the head streams: every frame is still saved,
// the loss is told when it begins and when it ends, and messages flow again.
TEST(Publishing, ABrokerThatGoesAwayAndComesBackHoldsNothingUp) {
    for (const char* qos : {"0", "1"}) {
        SCOPED_TRACE(std::string("QoS ") + qos);
        Broker broker;
        TempDir cwd;
        HeadlessViewer viewer({"-s", "--mqtt", broker.url("line2"), "--mqtt-qos", qos, "--summary"},
                              cwd.path());
        int sent = 0;
        auto send = [&](int count) {
            for (int i = 0; i < count; ++i, ++sent) {
                if (!viewer.send(sampleFrame(500 + sent, sent), 100 + sent)) return false;
            }
            return true;
        };
        ASSERT_TRUE(send(5)) << viewer.child().err();
        broker.kill();
        ASSERT_TRUE(viewer.child().waitForErr("Lost MQTT broker", 20s)) << viewer.child().err();
        ASSERT_TRUE(send(30)) << "frames come at the head's rate while the broker is away";
        ASSERT_TRUE(broker.start());
        auto subscriber = subscribe(broker, "line2/#", {"-q", qos});
        ASSERT_TRUE(hasState(*subscriber, "line2/state", "streaming")) << viewer.child().err();
        // The frames after the subscriber came reach it.
        int before = sent;
        ASSERT_TRUE(send(3));
        ASSERT_TRUE(eventually(
            [&] {
                for (const std::string& json : payloadsOn(subscriber->out(), "line2/distance")) {
                    if (rowOf(json).find("," + std::to_string(before + 2) + ",") != std::string::npos)
                        return true;
                }
                countOn(*subscriber, "line2/distance");
                return false;
            },
            20s))
            << subscriber->out();
        ASSERT_TRUE(eventually([&] {
            return fs::exists(cwd.path() /
                              (std::to_string(sent - 2) + "_" + std::to_string(100 + sent - 1) + "_mm.jpg"));
        }));
        viewer.child().signal(SIGTERM);
        EXPECT_EQ(viewer.child().wait(30s), 0);
        const std::string& err = viewer.child().err();
        EXPECT_EQ(countOf(err, "Lost MQTT broker mqtt://127.0.0.1:" + std::to_string(broker.port())), 1u)
            << err;
        EXPECT_EQ(countOf(err, "again: "), 1u) << err;
        int saved = 0;
        for (const auto& entry : fs::directory_iterator(cwd.path()))
            saved += entry.path().extension() == ".jpg";
        EXPECT_EQ(saved, sent - 1) << "every frame after the first is saved";
        if (std::string(qos) == "0") {
            EXPECT_EQ(countOf(err, " 0 messages not delivered meanwhile"), 0u) << err;
        }
    }
}

// A broker that takes the connection and never says a word: start-up goes on after its wait,
// every frame is received and saved, and the viewer stops at once.
TEST(Publishing, ABrokerThatNeverAnswersStallsNothing) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(listener, 8), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    UniqueFd silent(listener);
    std::string url = "mqtt://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/mute";

    TempDir cwd;
    HeadlessViewer viewer({"-s", "--mqtt", url, "--mqtt-frames", "30", "--summary"}, cwd.path());
    ASSERT_TRUE(viewer.child().waitForErr("has not answered", 30s)) << viewer.child().err();
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(viewer.send(sampleFrame(700 + i, i), 400 + i)) << viewer.child().err();
    ASSERT_TRUE(eventually([&] { return fs::exists(cwd.path() / "38_439_mm.jpg"); }));
    viewer.child().signal(SIGTERM);
    EXPECT_EQ(viewer.child().wait(30s), 0);
    EXPECT_NE(viewer.child().err().find("Summary: MQTT 0 messages published"), std::string::npos)
        << viewer.child().err();
}

// What cannot be used ends the start-up with one line that says why, before the head is opened.
TEST(Publishing, ABrokerThatCannotBeUsedEndsTheStartUp) {
    TempDir dir;
    fs::path open = dir.path() / "open";
    std::ofstream(open) << "user\npassword\n";
    fs::permissions(open, fs::perms(0644));
    fs::create_directory(dir.path() / "folder");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    int refusedPort = 0;
    {
        Broker gone;  // a port where a broker was and no longer is
        refusedPort = gone.port();
        gone.kill();
    }
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string err;
    };
    const std::string good = "mqtt://127.0.0.1:" + std::to_string(refusedPort) + "/p";
    const Case cases[] = {
        {"another scheme",
         {"--mqtt", "http://host/p"},
         "Bad MQTT URL http://host/p: the scheme must be mqtt:// or mqtts://"},
        {"no prefix", {"--mqtt", "mqtt://host"}, "Bad MQTT URL mqtt://host: no topic prefix after the host"},
        {"a wildcard",
         {"--mqtt", "mqtt://host/a/#"},
         "Bad MQTT URL mqtt://host/a/#: the topic prefix holds a wildcard ('+' or '#')"},
        {"a bad port",
         {"--mqtt", "mqtt://host:99999/p"},
         "Bad MQTT URL mqtt://host:99999/p: the port 99999 is not a number from 1 to 65535"},
        {"a password in the URL",
         {"--mqtt", "mqtt://u:pw@host/p"},
         "Bad MQTT URL mqtt://u:pw@host/p: credentials belong in --mqtt-auth-file, never on the command "
         "line"},
        {"a missing auth file",
         {"--mqtt", good, "--mqtt-auth-file", "missing"},
         "Failed to use MQTT auth file missing: No such file or directory"},
        {"an auth file that cannot be read",
         {"--mqtt", good, "--mqtt-auth-file", "folder"},
         "Failed to use MQTT auth file folder: Is a directory"},
        {"an auth file others may read",
         {"--mqtt", good, "--mqtt-auth-file", "open"},
         "Failed to use MQTT auth file open: others may read it (mode 0644); only its owner may: chmod 600 "
         "open"},
        {"a CA without TLS",
         {"--mqtt", good, "--mqtt-ca", "ca.pem"},
         "--mqtt-ca needs an mqtts:// URL, not " + good},
        {"a missing CA file",
         {"--mqtt", "mqtts://127.0.0.1/p", "--mqtt-ca", "ca.pem"},
         "Failed to use MQTT CA file ca.pem: No such file or directory"},
        // The library would open these without O_NONBLOCK: a FIFO would hang the start for good.
        {"a FIFO as CA file",
         {"--mqtt", "mqtts://127.0.0.1/p", "--mqtt-ca", "fifo"},
         "Failed to use MQTT CA file fifo: not a regular file"},
        {"a folder as CA file",
         {"--mqtt", "mqtts://127.0.0.1/p", "--mqtt-ca", "folder"},
         "Failed to use MQTT CA file folder: Is a directory"},
        {"an option without --mqtt", {"--mqtt-qos", "1"}, "--mqtt-qos needs --mqtt URL"},
        {"nobody listening",
         {"--mqtt", good},
         "Failed to connect to MQTT broker mqtt://127.0.0.1:" + std::to_string(refusedPort) +
             ": Connection refused"},
        {"a host that does not exist",
         {"--mqtt", "mqtt://no-such-host.invalid/p"},
         "Failed to connect to MQTT broker mqtt://no-such-host.invalid:1883: Lookup error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult viewer = runWithoutHead(c.options, dir.path());
        EXPECT_EQ(viewer.status, 1);
        EXPECT_EQ(viewer.err, c.err + "\n") << "one line, and nothing is opened";
        EXPECT_TRUE(viewer.out.starts_with("Serial port: /dev/null/no-head\n")) << viewer.out;
    }
}
