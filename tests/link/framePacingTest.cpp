// When the receiver may let an empty line fill instead of waking for the next packet: only
// while the frame is plainly far from the size of the one before, at a pace slow enough for a
// nap to be worth it, never twice without bytes in between.
#include <gtest/gtest.h>

#include <vector>

#include "link/FramePacing.h"

namespace {

constexpr long long ms = 1'000'000;

struct Case {
    const char* name;
    std::size_t expected;  // the previous frame's size
    std::size_t received;  // this frame so far, its first byte at time 0
    long long now;         // when the line is found empty
    long nap;
};

// A full-speed USB head brings about 1000 bytes a millisecond.
const std::vector<Case> cases = {
    {"no frame before this one", 0, 10'000, 10 * ms, 0},
    {"too little of the frame to tell its pace", 24'000, 400, ms / 2, 0},
    {"far from the end at a USB head's pace: 2 KiB's time", 24'000, 10'000, 10 * ms, 2'048'000},
    {"a slower head: the nap is bounded", 24'000, 10'000, 100 * ms, FramePacing::maxNapNs},
    {"a flood, 5 kB a millisecond: no nap to hold its writer up", 24'000, 10'000, 2 * ms, 0},
    {"nearer the end, a quarter of what is left", 24'000, 20'000, 20 * ms, 1'000'000},
    {"within the last eighth, no nap", 24'000, 21'001, 21 * ms, 0},
    {"past the size expected, no nap", 24'000, 30'000, 30 * ms, 0},
};

TEST(FramePacing, NapsOnlyWhileTheFrameIsPlainlyMidWay) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePacing pacing(c.expected);
        pacing.received(64, 0);
        pacing.received(c.received, c.now);
        EXPECT_EQ(pacing.napFor(c.now), c.nap);
    }
}

TEST(FramePacing, ANapThatBroughtNothingGivesWayToTheLinesOwnWait) {
    FramePacing pacing(24'000);
    pacing.received(64, 0);
    pacing.received(10'000, 10 * ms);
    EXPECT_GT(pacing.napFor(10 * ms), 0);
    // The head paused: the line is still empty after the nap.
    EXPECT_EQ(pacing.napFor(11 * ms), 0);
    pacing.received(10'064, 20 * ms);
    EXPECT_GT(pacing.napFor(20 * ms), 0);
}

TEST(FramePacing, AFrameBegunAgainIsTimedFromItsOwnFirstByte) {
    FramePacing pacing(24'000);
    pacing.received(64, 0);
    pacing.received(10'000, 10 * ms);
    // Dropped and begun again 90 ms later: its pace is its own, not that of the pause.
    pacing.received(64, 100 * ms);
    pacing.received(10'000, 110 * ms);
    EXPECT_EQ(pacing.napFor(110 * ms), 2'048'000);
}

}  // namespace
