// The distance trailer: the window rule, and the read and its line on the console.
#include <gtest/gtest.h>
#include <unistd.h>

#include <iostream>
#include <thread>

#include "CapturedStream.h"
#include "Pty.h"
#include "link/Receiver.h"
#include "link/trailer.h"
#include "testStream.h"

namespace {
// A continuous run of records R1 R2 R3 R4 with the values 1, 2, 3 and 4.
Bytes run() { return concat({trailer(1, 1), trailer(2, 1), trailer(3, 1), trailer(4, 1)}); }

TrailerWindow windowOf(const Bytes& bytes, std::size_t from, std::size_t delivered) {
    TrailerWindow window{};
    for (std::size_t i = 0; i < delivered && from + i < bytes.size(); ++i) window[i] = bytes[from + i];
    return window;
}
}  // namespace

TEST(DistanceFromWindow, RunsOfRecords) {
    struct Case {
        const char* name;
        std::size_t offset;
        std::size_t delivered;
        int expected;
    };
    const Case cases[] = {
        {"R1 R2 R3 from the first byte: R3 has no follower", 0, 12, 2},
        {"one byte into R1", 1, 12, 2},
        {"two bytes in: ends with R4's FF 69", 2, 12, 3},
        {"three bytes in", 3, 12, 3},
        {"short read of 6 bytes", 0, 6, 1},
        {"short read of 9 bytes", 0, 9, 1},
        {"short read of 10 bytes", 0, 10, 2},
        {"short read of 11 bytes", 0, 11, 2},
        {"short read of 5 bytes changes nothing", 0, 5, -7},
        {"nothing delivered", 0, 0, -7},
    };
    Bytes bytes = run();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(distanceFromWindow(windowOf(bytes, c.offset, c.delivered), -7), c.expected);
    }
}

TEST(DistanceFromWindow, ValuesAndLoneRecords) {
    EXPECT_EQ(distanceFromWindow(windowOf(concat({trailer(0, 1), {0xFF, 0x69}}), 0, 6), 99), 0);
    EXPECT_EQ(distanceFromWindow(windowOf(concat({{0xFF, 0x69, 0x01, 0x02}, {0xFF, 0x69}}), 0, 6), 0), 258);
    EXPECT_EQ(distanceFromWindow(windowOf(trailer(0xFFFF, 3), 0, 12), 0), 65535);
    // A single record with nothing behind it is never taken.
    EXPECT_EQ(distanceFromWindow(windowOf(trailer(500, 1), 0, 12), 42), 42);
}

TEST(TrailerCollector, WhereTheWindowEnds) {
    struct Case {
        const char* name;
        std::vector<Bytes> pieces;  // the bytes behind the end marker, as they arrive
        bool endedByCaller;         // the line went quiet behind the last piece
        std::size_t held;           // bytes in the window when it ended
        Bytes next;                 // what the next frame's search begins with
        int distance;
    };
    Bytes run = concat({trailer(1, 1), trailer(2, 1), trailer(3, 1), trailer(4, 1)});
    const Case cases[] = {
        {"a full window leaves the rest", {run}, false, 12, Bytes(run.begin() + 12, run.end()), 2},
        {"filled from reads of one byte",
         {{0xFF}, {0x69}, {0}, {1}, {0xFF}, {0x69}, {0}, {2}, {0xFF}, {0x69}, {0}, {3}, {0xFF}},
         false,
         12,
         {0xFF},
         2},
        {"two records end at the next start marker",
         {concat({trailer(7, 2), {0xFF, 0xD8, 0x01}})},
         false,
         8,
         {0xFF, 0xD8, 0x01},
         7},
        {"a start marker split between reads",
         {concat({trailer(7, 2), {0xFF}}), {0xD8, 0x02}},
         false,
         8,
         {0xFF, 0xD8, 0x02},
         7},
        {"a quiet line ends a short window", {trailer(9, 2)}, true, 8, {}, 9},
        {"a quiet line behind a lone record", {trailer(9, 1)}, true, 4, {}, -1},
        {"a window ending with FF hands it on", {concat({trailer(9, 2), {0xFF}})}, true, 8, {0xFF}, 9},
        {"a window full up to an FF hands it on",
         {concat({trailer(5, 2), {0x00, 0x00, 0x00, 0xFF}, {0xD8}})},
         false,
         11,
         {0xFF, 0xD8},
         5},
        {"nothing arrives", {}, true, 0, {}, -1},
        // Records, not bytes: a value is a distance whatever it holds.
        {"FF D8 as a value", {trailer(65496, 4)}, false, 12, trailer(65496, 1), 65496},
        {"FF D8 as the value of the second record",
         {concat({trailer(3, 1), trailer(65496, 1), {0xFF, 0x69}})},
         true,
         10,
         {},
         65496},
        {"D8 behind a value's FF",
         {concat({trailer(0x12FF, 1), {0xD8, 0x00, 0xFF, 0x69, 0x00, 0x05, 0xFF, 0x69}})},
         false,
         12,
         {},
         5},
        {"a start marker behind a value's FF",
         {concat({trailer(0x12FF, 2), {0xFF, 0xD8}})},
         false,
         8,
         {0xFF, 0xD8},
         0x12FF},
        {"FF 69 as a value", {trailer(65385, 3)}, false, 12, {}, 65385},
        {"D8 FF as a value, split between reads",
         {{0xFF, 0x69, 0xD8}, {0xFF, 0xFF, 0x69, 0xD8, 0xFF}, {0xFF, 0x69, 0xD8, 0xFF}},
         false,
         12,
         {},
         55551},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrailerCollector collector;
        Bytes next;
        for (const Bytes& piece : c.pieces) {
            std::size_t used = collector.take(piece.data(), piece.size());
            next.insert(next.end(), piece.begin() + static_cast<long>(used), piece.end());
        }
        if (c.endedByCaller) {
            EXPECT_FALSE(collector.ended());
            collector.end();
        }
        ASSERT_TRUE(collector.ended());
        if (collector.leadCarried()) next.insert(next.begin(), 0xFF);
        EXPECT_EQ(trailerWindowSize - collector.missing(), c.held);
        EXPECT_EQ(next, c.next);
        EXPECT_EQ(distanceFromWindow(collector.window(), -1), c.distance);
        for (std::size_t i = c.held; i < trailerWindowSize; ++i) EXPECT_EQ(collector.window()[i], 0);
    }
}

// A window that ends inside a run of records tells the next search where in the run it stands.
TEST(TrailerCollector, TellsWhereItLeftTheRunOfRecords) {
    const std::pair<Bytes, int> cases[] = {
        {trailer(7, 3), 0},
        {concat({trailer(7, 2), {0x00, 0x00, 0x00, 0x00}}), outsideRecords},
        {concat({trailer(7, 2), {0xFF, 0x69}, {0xFF, 0xD8}}), 0},
        {concat({{0x00}, trailer(7, 2), {0xFF, 0x69, 0x01}}), 3}};
    for (const auto& [bytes, phase] : cases) {
        TrailerCollector collector;
        collector.take(bytes.data(), bytes.size());
        EXPECT_TRUE(collector.ended());
        EXPECT_EQ(collector.runPhase(), phase);
    }
}

class GetDistance : public ::testing::Test {
protected:
    void SetUp() override {
        receiver.openStream(pty.slavePath().c_str());
        receiver.initSerial();
    }
    void TearDown() override { receiver.closeStream(); }

    Pty pty;
    Receiver receiver{nullptr};
};

TEST_F(GetDistance, PrintsTheAcceptedValueInDecimalAfterAHexDump) {
    pty.write(trailer(0x1234, 3));
    CapturedStream out(std::cout);
    std::cout << std::hex << 255;  // what the raw dump leaves behind
    EXPECT_EQ(receiver.getDistance(), 1);
    EXPECT_EQ(receiver.distance, 0x1234);
    EXPECT_EQ(out.text(), "ff Distance: 4660  mm\n");
    std::cout << 255;
    EXPECT_EQ(out.text(), "ff Distance: 4660  mm\n255");
}

TEST_F(GetDistance, ALoneRecordKeepsThePreviousValue) {
    receiver.distance = 250;
    pty.write(concat({trailer(9, 1), Bytes(8, 0x00)}));  // a window full, with no record behind it
    CapturedStream out(std::cout);
    receiver.getDistance();
    EXPECT_EQ(receiver.distance, 250);
    EXPECT_EQ(out.text(), " Distance: 250  mm\n");
}

// The trailer and the next frame's start arrive with the frame: the frame's search reads them
// all, and its trailer window and the next search take them in turn, before the next read.
TEST_F(GetDistance, TheBytesBehindTheEndMarkerComeFirst) {
    Bytes first = sampleFrame(300, 1), next = sampleFrame(200, 2);
    pty.write(concat({first, trailer(31, 2), next, trailer(99, 3)}));
    CapturedStream out(std::cout);
    receiver.fillBuffer(false);
    EXPECT_EQ(receiver.frameSlots[receiver.currentFrameIndex], first);
    EXPECT_EQ(receiver.distance, 31);
    receiver.fillBuffer(false);
    EXPECT_EQ(receiver.frameSlots[receiver.currentFrameIndex], next);
    EXPECT_EQ(receiver.distance, 99);
    EXPECT_EQ(out.text(), " Distance: 31  mm\n Distance: 99  mm\n");
}
