// The receiver's bench operations as plain functions over packets: byte printing, the pair
// search at the seams of packets, and the simulated stream, also fed through frame assembly.
#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <sstream>

#include "CapturedStream.h"
#include "frames/testFrames.h"
#include "link/Receiver.h"

namespace {
// The fill 0x11 is no part of the byte pairs searched for here, so a match can come only from the
// bytes set by position. Positions are not range-checked and must stay below 64.
Packet packetOf(std::initializer_list<std::pair<int, unsigned char>> bytes, unsigned char fill = 0x11) {
    Packet packet;
    packet.fill(fill);
    for (auto [at, value] : bytes) packet[at] = value;
    return packet;
}

// Bytes from count onwards stay zero, because the packet is value-initialised. The caller must
// keep from + count within the frame, as the index is not checked.
Packet bytesOf(const std::vector<unsigned char>& frame, std::size_t from, std::size_t count) {
    Packet packet{};
    for (std::size_t i = 0; i < count; ++i) packet[i] = frame[from + i];
    return packet;
}
}  // namespace

TEST(PrintHex, WritesTwoLowercaseDigitsAndLeavesTheBaseAndFillSet) {
    const std::pair<unsigned char, const char*> cases[] = {
        {0, "0x00"}, {10, "0x0a"}, {0x7f, "0x7f"}, {255, "0xff"}};
    for (auto [byte, text] : cases) {
        SCOPED_TRACE(text);
        std::string printed;
        {
            // The inner block ends the capture before the stream is reset and the result compared.
            CapturedStream out(std::cout);
            Receiver receiver(nullptr);
            receiver.printHex(byte);
            // Hexadecimal with fill '0' turns 10 into "00a"; decimal with blanks would give " 10".
            // The width applies to this one output, while base and fill persist.
            std::cout << std::setw(3) << 10;  // the base and the fill stay as printHex left them
            printed = out.text();
        }
        // Base and fill belong to the shared std::cout, so without this reset later output in the
        // same process would come out in hexadecimal.
        std::cout << std::dec << std::setfill(' ');
        EXPECT_EQ(printed, std::string(text) + "00a");
    }
}

TEST(FindSequence, SearchesLikeTheMarkerSearchForAnyPair) {
    const unsigned char first = 0xAB, second = 0xCD;
    struct Case {
        const char* name;
        int pendingBefore;
        Packet packet;
        int index;
        int pendingAfter;
    };
    // A result of -1 means not found. A pair over the seam gives 0, the place of its second byte,
    // which is the same result as a whole pair at 0. The pending flag counts for byte 0 alone: if
    // that is not the second byte, the flag is dropped and the packet is searched normally. A
    // first byte at 63 sets it again for the next packet.
    const Case cases[] = {
        {"no pair", 0, packetOf({}), -1, 0},
        {"pair at 0", 0, packetOf({{0, first}, {1, second}}), 0, 0},
        {"pair at 62 and 63", 0, packetOf({{62, first}, {63, second}}), 62, 0},
        {"first only at 63 sets the flag", 0, packetOf({{63, first}}), -1, 1},
        {"earliest of two pairs", 0, packetOf({{40, first}, {41, second}, {5, first}, {6, second}}), 5, 0},
        {"second alone at 0 without the flag", 0, packetOf({{0, second}}), -1, 0},
        {"seam: flag and second at 0", 1, packetOf({{0, second}}), 0, 0},
        {"seam wins over a whole pair further on", 1, packetOf({{0, second}, {30, first}, {31, second}}), 0,
         0},
        {"flag cleared, packet searched from 0", 1, packetOf({{0, first}, {1, second}}), 0, 0},
        {"flag cleared, pair further on", 1, packetOf({{20, first}, {21, second}}), 20, 0},
        {"flag cleared and set again by byte 63", 1, packetOf({{63, first}}), -1, 1},
        {"other pairs do not count", 0, packetOf({{10, 0xFF}, {11, 0xD8}, {20, second}, {21, first}}), -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver receiver(nullptr);
        // Setting the flag by hand stands in for a previous packet that ended in the first byte,
        // so one packet per case is enough.
        receiver.markerPending = c.pendingBefore;
        // The cases are const, so the search gets the address of a copy.
        Packet packet = c.packet;
        EXPECT_EQ(receiver.findSequence(&packet, first, second), c.index);
        EXPECT_EQ(receiver.markerPending, c.pendingAfter);
    }
}

TEST(FindSequence, SharesThePendingFlagWithTheMarkerSearches) {
    // A start marker split over two packets, found by whichever search comes second.
    Packet tail = packetOf({{63, 0xFF}});
    Packet head = packetOf({{0, 0xD8}});
    Receiver receiver(nullptr);
    // The order of these four calls is the test. The tail's last 0xFF sets the flag, and findStart
    // uses it up on the 0xD8 at 0. Then findEnd sets it again, and findSequence, looking for 0xD9,
    // meets 0xD8, finds nothing and clears it.
    EXPECT_EQ(receiver.findSequence(&tail, 0xFF, 0xD8), -1);
    EXPECT_EQ(receiver.findStart(&head), 0);
    EXPECT_EQ(receiver.findEnd(&tail), -1);
    EXPECT_EQ(receiver.findSequence(&head, 0xFF, 0xD9), -1) << "a start marker does not end a frame";
    EXPECT_EQ(receiver.markerPending, 0);
}

TEST(SimulateRead, ServesT1AZeroByteAndT2InSixteenPacketCycles) {
    // Copies bytes 448 to 510 of t1 into places 0 to 62. The frame's closing 0xFF 0xD9 thus lands
    // at 61 and 62, as checked at the end of this test.
    Packet eighth = bytesOf(t1, 448, 63);  // byte 63 stays the zero byte
    struct Case {
        int number;  // counted from 1
        Packet packet;
    };
    // Sixteen packets of 64 bytes are 1024 bytes, 512 for each half of the cycle. Packet 17
    // therefore equals packet 1, and 24 equals 8.
    const Case cases[] = {
        {1, bytesOf(t1, 0, 64)},    {2, bytesOf(t1, 64, 64)}, {8, eighth},  {9, bytesOf(t2, 0, 64)},
        {16, bytesOf(t2, 448, 64)}, {17, bytesOf(t1, 0, 64)}, {24, eighth}, {25, bytesOf(t2, 0, 64)},
    };
    Receiver receiver(nullptr);
    std::vector<Packet> served;
    // One whole cycle of 16 and nine packets of the next, enough to see the wrap and the second
    // change from t1 to t2.
    for (int i = 0; i < 25; ++i) {
        Packet packet;
        packet.fill(0xEE);  // whatever was there is cleared
        EXPECT_EQ(receiver.simulateRead(&packet), 0);
        served.push_back(packet);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE("packet " + std::to_string(c.number));
        EXPECT_EQ(served[c.number - 1], c.packet);
    }
    EXPECT_EQ(served[7][61], 0xFF);
    EXPECT_EQ(served[7][62], 0xD9);
    EXPECT_EQ(served[8][0], 0xFF);
    EXPECT_EQ(served[8][1], 0xD8);
    // 25 packets are 1600 bytes; less one cycle of 1024 that leaves 576, which is 512 + 64. The
    // position thus counts within the cycle and not from the start.
    EXPECT_EQ(receiver.simulatedPosition, 512 + 64);
}

TEST(SimulatedStream, FrameAssemblyCutsOutT1AndT2WholeWithoutATrailer) {
    CapturedStream out(std::cout);
    Receiver receiver(nullptr);
    receiver.setSimulatedStream(true);
    const std::vector<unsigned char>* expected[] = {&t1, &t2, &t1, &t2, &t1};
    for (const auto* frame : expected) {
        EXPECT_EQ(receiver.fillBuffer(false), 1);
        // After a successful fill, currentFrameIndex names the slot holding the frame just
        // assembled, so it must be read anew after each call.
        EXPECT_EQ(receiver.frameSlots[receiver.currentFrameIndex], *frame);
    }
    // The built-in frames carry no trailer to take a distance from, so each of the five prints 0.
    std::string line = " Distance: 0  mm\n";
    EXPECT_EQ(out.text(), line + line + line + line + line);
}
