// The receiver's bench operations: byte printing, the search for any byte pair, and the
// simulated device stream built from the two built-in frames.
#include <algorithm>
#include <iomanip>
#include <iostream>

#include "frames/markers.h"
#include "frames/testFrames.h"
#include "link/Receiver.h"

void Receiver::printHex(unsigned char byte) {
    // Base and fill stay set, as the raw dump leaves them.
    std::cout << "0x" << std::hex << std::setfill('0') << std::setw(2) << static_cast<unsigned>(byte);
}

int Receiver::findSequence(Packet* packet, unsigned char first, unsigned char second) {
    return findPair(packet->data(), packet->size(), first, second, markerPending).index;
}

// The stream cycles over t1 (positions 0 .. L1 - 1), one zero byte (L1) and t2 (L1 + 1 ..
// L1 + L2). The phase is chosen once per packet, so a packet never mixes the tail of one cycle
// with the head of the next: with the built-in sizes both phases end on a packet boundary.
int Receiver::simulateRead(Packet* packet) {
    packet->fill(0);
    const int l1 = static_cast<int>(t1.size());
    const int l2 = static_cast<int>(t2.size());
    int position = simulatedPosition;
    const bool firstPhase = position < l1;
    const int last = firstPhase ? l1 : l1 + l2;
    for (unsigned char& byte : *packet) {
        if (position > last) {
            break;
        }
        if (firstPhase) {
            byte = position < l1 ? t1[position] : 0;
        } else {
            // Position L1 itself only starts this phase when t1 ends a packet exactly.
            byte = position > l1 ? t2[position - l1 - 1] : 0;
        }
        ++position;
    }
    if (position > l1 + l2) {
        position = 0;
    }
    simulatedPosition = position;
    return 0;
}
