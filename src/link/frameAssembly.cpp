#include <iostream>

#include "link/FrameAssembler.h"
#include "link/FrameLog.h"
#include "link/Receiver.h"
#include "link/markers.h"

int Receiver::findStart(Packet* packet) {
    return findPair(packet->data(), packet->size(), markerLead, startMarkerSecond, markerPending).index;
}

int Receiver::findEnd(Packet* packet) {
    return findPair(packet->data(), packet->size(), markerLead, endMarkerSecond, markerPending).index;
}

// Reads until a whole frame is assembled. Only the bytes that each read delivered count: reads
// are often short (the trailer read alone leaves the next packet read short), and a marker split
// between two reads is joined through markerPending. False when a stop cut it short.
bool Receiver::assembleFrame(FrameAssembler& assembler) {
    Packet packet;
    for (;;) {
        std::size_t length = 0;
        ReadResult result = readStreamPacket(packet, length);
        if (result == ReadResult::stopped) {
            return false;
        }
        if (result == ReadResult::deviceLost) {
            assembler.restart();
            continue;
        }
        switch (assembler.take(packet.data(), length)) {
        case FrameAssembler::Step::complete:
            return true;
        case FrameAssembler::Step::dropped:
            std::cerr << "Dropped frame: no end marker within " << std::dec << maxFrameBytes
                      << " bytes" << std::endl;
            if (frameLog != nullptr) frameLog->frameDropped();
            break;
        case FrameAssembler::Step::more:
            break;
        }
    }
}

int Receiver::fillBuffer(bool saveImages) {
    FrameAssembler assembler(markerPending);
    // A stop ends the call without a frame: nothing is saved or published.
    if (!assembleFrame(assembler)) {
        return 1;
    }
    std::vector<unsigned char>& frame = assembler.frame();
    getDistance();
    if (stopping()) {
        return 1;
    }
    // A frame that could not be saved is still shown: only its file failed.
    std::string savedFile = saveImages ? saveFrame(frame) : std::string();
    framesSaved += savedFile.empty() ? 0 : 1;
    publishFrame(frame);
    if (frameLog != nullptr) frameLog->frameReceived(distance, distanceFresh, savedFile);
    return 1;
}
