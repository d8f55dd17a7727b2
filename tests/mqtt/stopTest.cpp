// A stop (Ctrl-C, SIGTERM) ends a viewer that publishes at once, at every moment of the MQTT
// client's life: waiting for a broker that took the connection and never answers, in a TLS
// handshake that never ends, connected, and between attempts at a broker that went away. And a
// start makes one connection, so that subscribers never see an "offline" the viewer did not
// earn.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>

#include "Broker.h"
#include "Child.h"
#include "HeadlessViewer.h"
#include "Pty.h"
#include "SilentBroker.h"
#include "TempDir.h"
#include "expected.h"
#include "waiting.h"

using namespace std::chrono_literals;

namespace {
// A stop takes well under a second; the waits it must cut short take 5 s (the start-up's wait
// for the broker), 10 s (the keep-alive that ends a silent attempt) or up to 8 s (the pause
// between attempts).
constexpr auto stopBound = 3s;

std::vector<std::string> viewerArgs(const Pty& head, const std::string& url) {
    return {MAIN_BINARY, "-p", head.slavePath(), "--mqtt", url};
}
}  // namespace

TEST(MqttStop, AStopEndsTheViewerAtOnceWhileTheBrokerIsSilent) {
    struct Moment {
        const char* name;
        bool tls;
        bool afterStartUp;  // once start-up has given up waiting and the viewer runs
        int signal;
    };
    const Moment moments[] = {
        {"start-up waits for the first answer", false, false, SIGINT},
        {"start-up waits in a TLS handshake", true, false, SIGTERM},
        {"running, the attempt still unanswered", false, true, SIGTERM},
        {"running, the TLS handshake still unfinished", true, true, SIGINT},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.name);
        SilentBroker broker;
        TempDir cwd;
        Pty head;
        Child viewer(viewerArgs(head, broker.url("mute", moment.tls)), cwd.path(), withoutDisplay);
        UniqueFd connection = broker.take(30s);
        ASSERT_TRUE(connection) << viewer.err();
        // Its CONNECT, or its ClientHello, has come: the viewer waits for the answer.
        ASSERT_TRUE(SilentBroker::heard(connection, 30s)) << viewer.err();
        if (moment.afterStartUp) {
            ASSERT_TRUE(viewer.waitForOut("OPENED!\n", 30s)) << viewer.err();
        }
        viewer.signal(moment.signal);
        EXPECT_EQ(viewer.wait(stopBound), 0) << viewer.err();
        EXPECT_EQ(viewer.err().find("has not answered") != std::string::npos, moment.afterStartUp)
            << viewer.err();
    }
}

// Connected, the viewer says goodbye: the broker hears a DISCONNECT, not a connection that
// just closed, so it does not publish the will.
TEST(MqttStop, AStopWhileConnectedEndsAtOnceWithAGoodbye) {
    Broker broker;
    TempDir cwd;
    HeadlessViewer viewer({"--mqtt", broker.url("bench")}, cwd.path());
    ASSERT_TRUE(broker.waitForLog("New client connected", 20s));
    ASSERT_TRUE(viewer.send(sampleFrame(900, 1), 321)) << viewer.child().err();
    viewer.child().signal(SIGINT);
    EXPECT_EQ(viewer.child().wait(stopBound), 0) << viewer.child().err();
    EXPECT_TRUE(broker.waitForLog(" disconnected.", 20s));
}

// The broker went away: the viewer tries again and again, and a stop between two attempts, or
// in one, ends it at once.
TEST(MqttStop, AStopBetweenAttemptsAtABrokerThatWentAwayEndsAtOnce) {
    auto broker = std::make_unique<Broker>();
    const int port = broker->port();
    TempDir cwd;
    HeadlessViewer viewer({"--mqtt", broker->url("line"), "--summary"}, cwd.path());
    ASSERT_TRUE(broker->waitForLog("New client connected", 20s));
    broker->kill();
    ASSERT_TRUE(viewer.child().waitForErr("Lost MQTT broker", 20s)) << viewer.child().err();
    // What listens there now closes every connection: each attempt is seen, then fails.
    SilentBroker closer(port);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UniqueFd connection = closer.take(30s);
        ASSERT_TRUE(connection) << "attempt " << attempt << ": " << viewer.child().err();
    }
    viewer.child().signal(SIGTERM);
    EXPECT_EQ(viewer.child().wait(stopBound), 0) << viewer.child().err();
    EXPECT_NE(viewer.child().err().find("still away at the end"), std::string::npos) << viewer.child().err();
}

// One connection at start: a subscriber there before the viewer sees its state go straight to
// what the link is, and "offline" only once the viewer is killed.
TEST(MqttStop, AStartMakesOneConnectionAndNoOfflineBeforeTheEnd) {
    Broker broker;
    auto subscriber = subscribe(broker, "station/state", {"-q", "1"});
    ASSERT_TRUE(broker.waitForLog("New client connected", 20s));
    TempDir cwd;
    HeadlessViewer viewer({"--mqtt", broker.url("station")}, cwd.path());
    ASSERT_TRUE(viewer.send(sampleFrame(700, 2), 250)) << viewer.child().err();
    ASSERT_TRUE(subscriber->waitForOut("\"streaming\"", 20s)) << subscriber->out();
    // The subscriber's connection and the viewer's one; none was dropped without a goodbye.
    std::string log = broker.log();
    EXPECT_EQ(countOf(log, "New client connected"), 2u) << log;
    EXPECT_EQ(countOf(log, "closed its connection"), 0u) << log;
    viewer.child().signal(SIGKILL);
    ASSERT_EQ(viewer.child().wait(10s), 128 + SIGKILL);
    ASSERT_TRUE(subscriber->waitForOut("\"offline\"", 20s)) << subscriber->out();
    const std::string& out = subscriber->out();
    EXPECT_EQ(countOf(out, "\"offline\""), 1u) << out;
    EXPECT_LT(out.find("\"streaming\""), out.find("\"offline\"")) << out;
    EXPECT_TRUE(broker.waitForLog("closed its connection", 20s));
}
