// A stop request ends every wait of the receiver: silent head, half a frame, missing device.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <iostream>
#include <thread>

#include "CapturedStream.h"
#include "Pty.h"
#include "TempDir.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"
#include "testStream.h"

using namespace std::chrono_literals;

namespace {
// Runs the call on a thread of its own, requests a stop after `delay`, and tells whether the
// call then ended within a generous bound.
template <typename Call>
bool endsOnStop(const StopSignal& stop, Call call, std::chrono::milliseconds delay = 200ms) {
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(delay) != std::future_status::timeout) {
        ADD_FAILURE() << "the call ended before the stop";
    }
    stop.request();
    bool ended = done.wait_for(10s) == std::future_status::ready;
    if (!ended) {
        ADD_FAILURE() << "the call did not end after the stop; the test leaves it blocked";
        std::quick_exit(1);
    }
    return ended;
}

class Stop : public ::testing::Test {
protected:
    void SetUp() override {
        receiver.setStopSignal(&stop);
        receiver.openStream(pty.slavePath().c_str());
        receiver.initSerial();
    }
    CapturedStream out{std::cout};
    CapturedStream err{std::cerr};
    StopSignal stop;
    Pty pty;
    Receiver receiver{nullptr};
};
}  // namespace

TEST_F(Stop, EndsTheWaitForASilentHead) {
    EXPECT_TRUE(endsOnStop(stop, [&] { EXPECT_EQ(receiver.fillBuffer(true), 1); }));
    EXPECT_EQ(receiver.currentFrameIndex, 0) << "nothing is published";
    EXPECT_EQ(err.text(), "") << "a stop is no read error";
}

TEST_F(Stop, DropsHalfAFrame) {
    Bytes frame = sampleFrame(1000, 1);
    pty.write(Bytes(frame.begin(), frame.begin() + 500));
    EXPECT_TRUE(endsOnStop(stop, [&] { receiver.fillBuffer(false); }));
    EXPECT_EQ(receiver.currentFrameIndex, 0);
    EXPECT_TRUE(receiver.frameSlots[0].empty() && receiver.frameSlots[1].empty());
}

TEST_F(Stop, EndsTheWaitForTheTrailer) {
    receiver.setTrailerStartMs(60000);  // a trailer that is waited for no shorter than the stop
    pty.write(sampleFrame(1000, 2));
    EXPECT_TRUE(endsOnStop(stop, [&] { receiver.fillBuffer(false); }));
    EXPECT_EQ(out.text().find("Distance"), std::string::npos);
    EXPECT_EQ(receiver.currentFrameIndex, 0);
}

TEST_F(Stop, EndsTheReopeningOfAnUnpluggedHead) {
    // Through a link that goes away with the head, as a device node does: the number of the
    // hung-up pty may be given to another pty at once.
    TempDir dir;
    std::filesystem::path link = dir.path() / "ttyHEAD";
    std::filesystem::create_symlink(pty.slavePath(), link);
    receiver.closeStream();
    receiver.openStream(link.c_str());
    pty.write(Bytes{0xFF, 0xD8, 1, 2, 3});
    std::this_thread::sleep_for(20ms);
    std::filesystem::remove(link);
    pty.hangUp();
    EXPECT_TRUE(endsOnStop(
        stop, [&] { receiver.fillBuffer(false); }, 1200ms));
    EXPECT_NE(err.text().find("Failed to open CDC device file"), std::string::npos);
    EXPECT_EQ(receiver.fd, -1);
    receiver.closeStream();  // harmless: the number was forgotten with the lost device
}

TEST(StopOpen, EndsTheRetriesForAMissingDevice) {
    TempDir dir;
    StopSignal stop;
    Receiver receiver(nullptr);
    receiver.setStopSignal(&stop);
    CapturedStream out(std::cout);
    CapturedStream err(std::cerr);
    EXPECT_TRUE(endsOnStop(
        stop, [&] { receiver.openStream((dir.path() / "absent").c_str()); }, 700ms));
    EXPECT_EQ(receiver.fd, -1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(err.text(), "Failed to open CDC device file\nCannot open " + (dir.path() / "absent").string() +
                              ": No such file or directory; waiting for the head to be plugged in\n"
                              "Failed to open CDC device file\n");
}

// A read that filled its packet is followed by a wait like any other: a stop that comes while
// the head has fallen silent after it ends the reception without any signal to interrupt it.
TEST_F(Stop, EndsTheWaitThatFollowsAFullRead) {
    pty.write(Bytes(64, 0x11));  // one full packet without a marker, then silence
    EXPECT_TRUE(endsOnStop(stop, [&] { receiver.fillBuffer(false); }));
    EXPECT_EQ(receiver.currentFrameIndex, 0);
    EXPECT_EQ(err.text(), "") << "a stop is no read error";
}

// The one read that waits by itself, the packet monitor's, waits for the stop as well.
TEST_F(Stop, EndsTheWaitOfAPlainRead) {
    Packet packet{};
    EXPECT_TRUE(endsOnStop(stop, [&] { EXPECT_EQ(receiver.readCdcData(&packet), -1); }));
    EXPECT_EQ(err.text(), "") << "a stop is no read error";
}

// SIGINT, SIGTERM and SIGHUP, once taken, are stop requests that every wait sees; no handler
// runs. Raised at this thread, which has them blocked from takeSignals on, so no other thread
// of the test can take one the default way.
TEST(StopSignals, ATakenSignalEndsTheWaitsAsARequestDoes) {
    for (int number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(number);
        StopSignal stop;
        stop.takeSignals();
        EXPECT_FALSE(stop.check());
        raise(number);
        // Only a stop cuts the pause short and makes it false.
        EXPECT_FALSE(pauseUnlessStopped(10'000'000'000L, &stop));
        EXPECT_TRUE(stop.requested());
        // Nobody reads the signal: the next stop signal sees it as well, as every waiter does.
        StopSignal next;
        next.takeSignals();
        EXPECT_TRUE(next.check());
        // Taken, so that the next case starts without it.
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, number);
        int taken = 0;
        sigwait(&one, &taken);
    }
}
