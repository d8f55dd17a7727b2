// The packet monitor on a pseudo-terminal head: what it prints for each packet, and how the
// bench monitor set-up ends on Ctrl-C.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "CapturedStream.h"
#include "Child.h"
#include "Pty.h"
#include "bench/benchLoops.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"
#include "waiting.h"

using namespace std::chrono_literals;

namespace {
// 64 bytes of 0x11 with the given bytes set.
Bytes packet(std::initializer_list<std::pair<int, unsigned char>> bytes) {
    // The parentheses give 64 copies of 0x11; braces would make a packet of just the two bytes 64
    // and 0x11. Positions must lie in 0 to 63.
    Bytes p(64, 0x11);
    for (auto [at, value] : bytes) p[at] = value;
    return p;
}

// 0xFF 0xD8 starts a JPEG picture and 0xFF 0xD9 ends it. The last four packets hold only halves of
// a marker, so that a pair can lie over a seam: 0xFF at 63, then 0xD8 at 0 of the next packet.
const Bytes plain = packet({});
const Bytes withStart = packet({{10, 0xFF}, {11, 0xD8}});
const Bytes withEnd = packet({{40, 0xFF}, {41, 0xD9}});
const Bytes withBoth = packet({{10, 0xFF}, {11, 0xD8}, {40, 0xFF}, {41, 0xD9}});
const Bytes endsWithLead = packet({{63, 0xFF}});
const Bytes beginsWithStartSecond = packet({{0, 0xD8}});
const Bytes beginsWithEndSecond = packet({{0, 0xD9}});
const Bytes endSecondThenLead = packet({{0, 0xD9}, {63, 0xFF}});

// readLoop on its own thread over its own pty, its standard output captured.
class MonitorRun {
public:
    MonitorRun() { receiver->setStopSignal(&stop); }

    ~MonitorRun() {
        // The thread works with the receiver and other members, so it has to be joined before they
        // go; destroying a std::thread that is still joinable would also terminate the test
        // program.
        stopLoop();
        delete receiver;
    }

    bool start() {
        loop = std::thread(readLoop, &receiver, path.data());
        return eventually([&] { return out.text().find("OPENED!\n") != std::string::npos; });
    }

    // What the monitor printed after the device was set up.
    std::string printed() const {
        std::string text = out.text();
        std::size_t opened = text.find("OPENED!\n");
        // 8 is the length of "OPENED!\n", so "OPENED!\n-" gives "-". Without that line the whole
        // text comes back, which lets a failure message show how far the set-up got.
        return opened == std::string::npos ? text : text.substr(opened + 8);
    }

    // May be called twice, by a test and then by the destructor, and without a start: joinable()
    // is false after a join and for a thread never begun.
    void stopLoop() {
        stop.request();
        if (loop.joinable()) loop.join();
    }

    // Members are destroyed in reverse order, so the two captures, declared first, are the last to
    // go. head has to stand before path, whose initialiser asks it for the name.
    CapturedStream out{std::cout};
    CapturedStream err{std::cerr};
    Pty head;
    std::string path = head.slavePath();
    StopSignal stop;
    Receiver* receiver = new Receiver(nullptr);
    std::thread loop;
};
}  // namespace

TEST(Monitor, ReportsMarkersPacketByPacket) {
    struct Step {
        Bytes packet;
        const char* printed;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"dashes without a line break, then start on the same line",
         {{plain, "-"}, {plain, "-"}, {plain, "-"}, {withStart, "start\n"}}},
        {"an end marker after dashes", {{plain, "-"}, {withEnd, "stop\n"}, {plain, "-"}}},
        {"both markers in one packet: start only", {{withBoth, "start\n"}}},
        {"a start marker over the seam", {{endsWithLead, "-"}, {beginsWithStartSecond, "start\n"}}},
        {"an end marker over the seam is lost to the start search",
         {{endsWithLead, "-"}, {beginsWithEndSecond, "-"}}},
        {"the flag the start search sets on the same packet", {{endSecondThenLead, "stop\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonitorRun run;
        ASSERT_TRUE(run.start()) << run.err.text();
        std::string expected;
        for (const Step& step : c.steps) {
            // One packet at a time, each printed before the next is sent: each is one read.
            run.head.write(step.packet);
            // The text grows with each step and is compared with all output so far: "-", "--",
            // "---", then "---start\n" in the first case. Surplus output thus fails the next step
            // or the check after the join.
            expected += step.printed;
            EXPECT_TRUE(eventually([&] { return run.printed() == expected; })) << run.printed();
        }
        run.stopLoop();
        EXPECT_EQ(run.printed(), expected);
        EXPECT_EQ(run.err.text(), "");
    }
}

TEST(Monitor, WithTheStopAlreadyRequestedOpensConfiguresAndClosesTheDevice) {
    MonitorRun run;
    run.stop.request();
    // Runs on the test's own thread, with loop never started, so the test gets past this call only
    // if readLoop returns for a stop made before it began.
    readLoop(&run.receiver, run.path.data());
    EXPECT_NE(run.out.text().find("successfully opened stream"), std::string::npos);
    // printed() would give back the whole text if OPENED! were missing, so together with the check
    // above an empty result also proves that the line came, and came last.
    EXPECT_EQ(run.printed(), "") << "nothing after OPENED!";
    // With the only slave descriptor closed again, the master sees the hang-up.
    pollfd master{run.head.master(), POLLIN, 0};
    ASSERT_EQ(::poll(&master, 1, 1000), 1);
    EXPECT_NE(master.revents & POLLHUP, 0);
}

TEST(BenchMonitor, CtrlCEndsItInEveryWait) {
    struct Case {
        const char* name;
        bool device;
        std::vector<Bytes> packets;
        std::string printed;  // after the device was set up
    };
    const Case cases[] = {
        {"while the head is silent", true, {}, ""},
        {"while the head streams", true, {withStart, plain, withEnd}, "start\n-stop\n"},
        {"with dashes not yet flushed", true, {withStart, plain, plain}, "start\n--"},
        {"while waiting for the device", false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty head;
        std::string path = c.device ? head.slavePath() : "/nonexistent/ttyACM0";
        Child monitor({BENCH_BINARY, "monitor", "-p", path});
        if (c.device) {
            ASSERT_TRUE(monitor.waitForOut("OPENED!\n", 60s)) << monitor.err();
        } else {
            // Retrying: the second attempt has failed too.
            ASSERT_TRUE(
                monitor.waitForErr("Failed to open CDC device file\nFailed to open CDC device file\n", 60s));
        }
        for (const Bytes& p : c.packets) {
            head.write(p);
            std::this_thread::sleep_for(20ms);  // one read per packet
        }
        // Dashes at the end may still sit in the child's output buffer, as in "start\n--", so only
        // text that ends in a line break is waited for. The check after the exit covers the rest.
        if (!c.printed.empty() && c.printed.back() == '\n') {
            ASSERT_TRUE(monitor.waitForOut(c.printed, 60s)) << monitor.out();
        }
        monitor.signal(SIGINT);
        EXPECT_EQ(monitor.wait(3s), 0);
        if (c.device) {
            // Being the end of the output, the text must hold the dashes that were still unflushed
            // when the signal came.
            EXPECT_TRUE(monitor.out().ends_with("OPENED!\n" + c.printed)) << monitor.out();
            EXPECT_EQ(monitor.err(), "");
        }
        EXPECT_EQ(monitor.err().find("Error in read"), std::string::npos) << monitor.err();
    }
}
