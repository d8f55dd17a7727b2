// The marker search over packets and over reads of any length.
#include <gtest/gtest.h>

#include "frames/markers.h"
#include "link/Receiver.h"

namespace {
// Bytes not named stay zero, and zero is part of no marker, so a case holds just the marker bytes
// it lists.
Packet packetWith(std::initializer_list<std::pair<int, unsigned char>> bytes) {
    Packet packet{};
    for (auto [index, value] : bytes) packet[index] = value;
    return packet;
}

// The result is the index of the marker, or -1 for none. The pending values say whether an FF
// stood last in the bytes before this packet, and whether one stands last in it now.
struct SearchCase {
    const char* name;
    Packet packet;
    int pendingBefore;
    int startResult;
    int pendingAfter;
};
}  // namespace

TEST(FindStart, PacketCases) {
    // A marker split over two packets is reported as 0, the place of its D8, since its FF lies in
    // the packet before. That is the same number as for a whole marker at 0 and 1. An FF at 63
    // cannot be judged alone, so it gives -1 and leaves the decision to the next packet through
    // the flag.
    const SearchCase cases[] = {
        {"marker at 0 and 1", packetWith({{0, 0xFF}, {1, 0xD8}}), 0, 0, 0},
        {"marker at 62 and 63", packetWith({{62, 0xFF}, {63, 0xD8}}), 0, 62, 0},
        {"two markers: the first wins", packetWith({{10, 0xFF}, {11, 0xD8}, {20, 0xFF}, {21, 0xD8}}), 0, 10,
         0},
        {"FF as the last byte sets the flag", packetWith({{63, 0xFF}}), 0, -1, 1},
        {"D8 after the flag straddles the seam", packetWith({{0, 0xD8}}), 1, 0, 0},
        {"straddle wins over a whole marker further on", packetWith({{0, 0xD8}, {30, 0xFF}, {31, 0xD8}}), 1,
         0, 0},
        {"other first byte clears the flag and searches on", packetWith({{0, 0x12}, {5, 0xFF}, {6, 0xD8}}), 1,
         5, 0},
        {"flag cleared, nothing found", packetWith({{0, 0x12}}), 1, -1, 0},
        {"flag cleared and set again", packetWith({{0, 0x12}, {63, 0xFF}}), 1, -1, 1},
        {"an end marker is no start marker", packetWith({{3, 0xFF}, {4, 0xD9}}), 0, -1, 0},
        {"all zero", Packet{}, 0, -1, 0},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver receiver(nullptr);
        Packet packet = c.packet;
        receiver.markerPending = c.pendingBefore;
        EXPECT_EQ(receiver.findStart(&packet), c.startResult);
        EXPECT_EQ(receiver.markerPending, c.pendingAfter);
    }
}

TEST(FindEnd, SharesTheSearchWithItsOwnSecondByte) {
    Receiver receiver(nullptr);
    Packet end = packetWith({{62, 0xFF}, {63, 0xD9}});
    EXPECT_EQ(receiver.findEnd(&end), 62);
    // FF D8 is not the pair looked for, so the search goes on to the FF at 63 and sets the flag.
    Packet start = packetWith({{7, 0xFF}, {8, 0xD8}, {63, 0xFF}});
    EXPECT_EQ(receiver.findEnd(&start), -1);
    EXPECT_EQ(receiver.markerPending, 1);
    // The flag set by one search serves the next search, whichever it is.
    Packet seam = packetWith({{0, 0xD8}});
    // The flag says only that an FF came last, not who was looking, so a D8 in front completes a
    // start marker although findEnd set it.
    EXPECT_EQ(receiver.findStart(&seam), 0);
    EXPECT_EQ(receiver.markerPending, 0);
}

TEST(FindPair, LooksOnlyAtTheBytesDelivered) {
    const unsigned char bytes[] = {0x00, 0xFF, 0xD9, 0xFF};
    int pending = 0;
    // Three bytes delivered: the pair at 1, 2 is found.
    EXPECT_EQ(findPair(bytes, 3, 0xFF, 0xD9, pending).index, 1);
    // Two bytes delivered: the FF at index 1 ends the read, so the pair may continue in the next.
    PairMatch cut = findPair(bytes, 2, 0xFF, 0xD9, pending);
    EXPECT_EQ(cut.index, -1);
    EXPECT_EQ(pending, 1);
    // An empty read keeps the seam open.
    EXPECT_EQ(findPair(bytes, 0, 0xFF, 0xD9, pending).index, -1);
    EXPECT_EQ(pending, 1);
    const unsigned char next[] = {0xD9};
    PairMatch joined = findPair(next, 1, 0xFF, 0xD9, pending);
    EXPECT_EQ(joined.index, 0);
    // The index is 0 for the D9, and `straddles` tells that the FF belongs to an earlier read.
    EXPECT_TRUE(joined.straddles);
    EXPECT_EQ(pending, 0);
}

// Index 0 alone is ambiguous. Here both marker bytes are in this read, so `straddles` is false; in
// a joined pair only the second byte is.
TEST(FindPair, TellsAStraddleFromAPairAtTheStart) {
    const unsigned char whole[] = {0xFF, 0xD8, 0x00};
    int pending = 0;
    PairMatch atStart = findPair(whole, 3, 0xFF, 0xD8, pending);
    EXPECT_EQ(atStart.index, 0);
    EXPECT_FALSE(atStart.straddles);
}

// Behind a frame's trailer window the rest of its records may follow: their value bytes hold no
// start marker. Anything else breaks the run, and from there FF D8 is searched for as usual.
TEST(FindFrameStart, PassesOverTheValuesOfARunOfRecords) {
    // The phase tells where in a run of four-byte records (FF, 69, two value bytes) the bytes
    // broke off: 0 between records, 1 behind an FF, 2 behind the tag, 3 with one value byte left,
    // and outsideRecords once the run is broken. A start found within the run leaves phase 1,
    // because its FF could have opened another record.
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        int pendingBefore;
        int phaseBefore;
        int index;
        bool straddles;
        int pendingAfter;
        int phaseAfter;
    };
    const int out = outsideRecords;
    // In the third case 00 FF is the value, so the FF at 3 is used up and does not pair with the
    // D8 at 4. That D8 opens no record and breaks the run, and the start is found at 5. With fill
    // bytes, the second FF is no tag and breaks the run, and the last FF pairs with the D8 at
    // index 2.
    const Case cases[] = {
        {"a start behind records", {0xFF, 0x69, 0, 1, 0xFF, 0xD8}, 0, 0, 4, false, 0, 1},
        {"FF D8 as a record's value", {0xFF, 0x69, 0xFF, 0xD8, 0xFF, 0xD8}, 0, 0, 4, false, 0, 1},
        {"the low value FF with D8 behind it",
         {0xFF, 0x69, 0x00, 0xFF, 0xD8, 0xFF, 0xD8},
         0,
         0,
         5,
         false,
         0,
         out},
        {"a record split after its tag", {0xFF, 0x69}, 0, 0, -1, false, 0, 2},
        {"its value in the next bytes", {0xFF, 0xD8, 0xFF, 0xD8}, 0, 2, 2, false, 0, 1},
        {"one value byte left", {0xD8, 0xFF, 0xD8}, 0, 3, 1, false, 0, 1},
        {"a run's FF at the seam, the tag behind it", {0x69, 0xFF, 0xD8, 0xFF}, 1, 1, -1, false, 1, 1},
        {"a run's FF at the seam, D8 behind it", {0xD8, 0x00}, 1, 1, 0, true, 0, 1},
        {"garbage breaks the run", {0x12, 0xFF, 0x69, 0xFF, 0xD8}, 0, 0, 3, false, 0, out},
        {"outside a run FF 69 is no record", {0xFF, 0x69, 0xFF, 0xD8}, 0, out, 2, false, 0, out},
        {"outside a run a seam FF still joins", {0xD8}, 1, out, 0, true, 0, out},
        {"fill bytes break the run", {0xFF, 0xFF, 0xFF, 0xD8}, 0, 0, 2, false, 0, out},
        {"a value that ends the bytes", {0xFF, 0x69, 0x01}, 0, 0, -1, false, 0, 3},
        {"no bytes change nothing", {}, 1, 2, -1, false, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search updates both values in place, so every case works on copies of its own.
        // Between reads a caller must carry the two on together: a run's FF at the seam is pending
        // 1 with phase 1, and the next byte decides between a record and a start.
        int pending = c.pendingBefore;
        int phase = c.phaseBefore;
        PairMatch match = findFrameStart(c.bytes.data(), c.bytes.size(), pending, phase);
        EXPECT_EQ(match.index, c.index);
        EXPECT_EQ(match.straddles, c.straddles);
        EXPECT_EQ(pending, c.pendingAfter);
        EXPECT_EQ(phase, c.phaseAfter);
    }
}
