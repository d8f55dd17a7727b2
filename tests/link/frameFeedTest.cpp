// The feed behind the frame slots: every published frame, its record and its bytes, handed to
// readers on other threads, newest first.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "CapturedStream.h"
#include "Pty.h"
#include "link/FrameFeed.h"
#include "link/Receiver.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;

namespace {
// A wait ends as soon as a newer frame arrives, so these ten seconds are spent only when a frame
// never comes; the test then fails on its sequence check instead of hanging.
std::chrono::steady_clock::time_point soon() { return std::chrono::steady_clock::now() + 10s; }

// The test thread writes to the pseudo-terminal, a second thread runs the receiver on its slave
// side, and the feed hands each frame back to the test thread. The feed is declared before the
// receiver, which is given a pointer to it, and so is destroyed after it.
class Feed : public ::testing::Test {
protected:
    // The feed as the receiver's one output: it keeps the run's counts of its own, with no CSV
    // log or summary tally beside it.
    void SetUp() override {
        receiver.addFrameSink(&feed);
        receiver.openStream(head.slavePath().c_str());
        receiver.initSerial();
    }
    void TearDown() override {
        // The join comes before the close, so the stream is not closed under a running fillBuffer.
        // A test that a failed ASSERT ends early still needs it, as destroying a joinable
        // std::thread terminates the program.
        if (receiving.joinable()) receiving.join();
        receiver.closeStream();
    }

    // The receiver takes `count` frames on a thread of its own, as the worker does.
    void receiveOnAThread(int count) {
        // The count is captured by value because this method returns while the thread still runs.
        receiving = std::thread([this, count] {
            for (int i = 0; i < count; ++i) receiver.fillBuffer(false);
        });
    }

    const Bytes frames[4] = {sampleFrame(700, 1), sampleFrame(900, 2), sampleFrame(800, 3),
                             sampleFrame(1000, 4)};
    const int distances[4] = {250, 0, 65535, 1234};
    CapturedStream out{std::cout};
    Pty head;
    FrameFeed feed;
    Receiver receiver{nullptr};
    std::thread receiving;
};
}  // namespace

TEST_F(Feed, AReaderThatKeepsUpGetsEveryFrameWithItsRecord) {
    // Sequences start at 1, so 0 means no frame yet and waitNewer(0) asks for the first one.
    EXPECT_EQ(feed.newest().sequence, 0);
    EXPECT_EQ(feed.newest().jpeg, nullptr);
    receiveOnAThread(4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        head.write(concat({frames[i], trailer(distances[i])}));
        // Each frame is awaited before the next is written, or the feed could skip one. The record
        // counts from zero: with i = 2 the sequence is 3 and the record's frame is 2.
        FedFrame fed = feed.waitNewer(i, soon());
        ASSERT_EQ(fed.sequence, i + 1);
        ASSERT_NE(fed.jpeg, nullptr);
        EXPECT_EQ(*fed.jpeg, frames[i]);
        EXPECT_EQ(fed.record.frame, i);
        EXPECT_EQ(fed.record.distance, distances[i]);
        EXPECT_TRUE(fed.record.distanceFresh);
        EXPECT_EQ(fed.record.file, "");
        EXPECT_EQ(fed.tally.received, i + 1);
    }
    // The slots still get their own copy, as before.
    receiving.join();
    EXPECT_EQ(receiver.frameSlots[receiver.currentFrameIndex], frames[3]);
}

TEST_F(Feed, ALateReaderGetsTheNewestFrameAndSeesWhatItMissed) {
    receiveOnAThread(3);
    for (int i = 0; i < 3; ++i) {
        head.write(concat({frames[i], trailer(distances[i])}));
        ASSERT_EQ(feed.waitNewer(i, soon()).sequence, i + 1);
    }
    // The feed already stands at 3, so asking from 0 gives frame 3 rather than frame 1, and 3 - 1
    // = 2 were missed.
    FedFrame fed = feed.waitNewer(0, soon());
    EXPECT_EQ(fed.sequence - 1, 2) << "frames skipped since sequence 0";
    EXPECT_EQ(*fed.jpeg, frames[2]);
    EXPECT_EQ(fed.record.distance, distances[2]);
}

TEST_F(Feed, ABytesHolderKeepsItsFrameWhileNewerOnesArrive) {
    receiveOnAThread(2);
    head.write(concat({frames[0], trailer(distances[0])}));
    FedFrame first = feed.waitNewer(0, soon());
    head.write(concat({frames[1], trailer(distances[1])}));
    FedFrame second = feed.waitNewer(1, soon());
    ASSERT_EQ(second.sequence, 2);
    EXPECT_EQ(*first.jpeg, frames[0]);
    EXPECT_EQ(*second.jpeg, frames[1]);
}

TEST_F(Feed, AFrameGivenUpIsCountedWithTheNextFrame) {
    CapturedStream err{std::cerr};
    receiveOnAThread(1);
    // Cut short by the next frame's start marker.
    const Bytes cut(frames[1].begin(), frames[1].begin() + 300);
    head.write(concat({cut, frames[0], trailer(distances[0])}));
    // The single fillBuffer call gets past the cut frame to the whole one; the cut one takes no
    // sequence number.
    FedFrame fed = feed.waitNewer(0, soon());
    ASSERT_EQ(fed.sequence, 1);
    EXPECT_EQ(*fed.jpeg, frames[0]);
    EXPECT_EQ(fed.tally.received, 1);
    EXPECT_EQ(fed.tally.dropped, 1);
}

TEST(FrameFeed, ClosingWakesAWaiterForGood) {
    FrameFeed feed;
    FedFrame fed;
    fed.sequence = -1;
    // With an hour's deadline, only the close can end this wait in reasonable time. The close may
    // run before or after the wait begins, and both orders must give sequence 0.
    std::thread waiter([&] { fed = feed.waitNewer(0, std::chrono::steady_clock::now() + 1h); });
    feed.close();
    waiter.join();
    EXPECT_EQ(fed.sequence, 0);
    EXPECT_TRUE(feed.closed());
    EXPECT_EQ(feed.waitNewer(0, std::chrono::steady_clock::now() + 1h).sequence, 0) << "no wait once closed";
}

TEST(FrameFeed, AWaitEndsAtItsDeadlineWithTheFrameItHad) {
    FrameFeed feed;
    feed.frameReceived({FrameRecord{}, std::make_shared<const Bytes>(Bytes{0xFF, 0xD8, 0xFF, 0xD9})});
    FedFrame fed = feed.waitNewer(1, std::chrono::steady_clock::now() + 20ms);
    EXPECT_EQ(fed.sequence, 1);
    EXPECT_FALSE(feed.closed());
}
