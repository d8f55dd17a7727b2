#include <iostream>
#include <utility>

#include "frames/markers.h"
#include "link/DropReport.h"
#include "link/FrameAssembler.h"
#include "link/FrameFeed.h"
#include "link/Receiver.h"
#include "records/FrameLog.h"

int Receiver::findStart(Packet* packet) {
    return findPair(packet->data(), packet->size(), markerLead, startMarkerSecond, markerPending).index;
}

int Receiver::findEnd(Packet* packet) {
    return findPair(packet->data(), packet->size(), markerLead, endMarkerSecond, markerPending).index;
}

namespace {
void reportDrops(const FrameAssembler& assembler, FrameLog* frameLog, DropReport& report) {
    for (const FrameAssembler::Drop& drop : assembler.drops()) {
        if (frameLog != nullptr) frameLog->frameDropped();
        report.dropped(drop);
    }
}
}  // namespace

// The bytes left over from the last frame go to the assembler before anything is read: the
// next frame may begin among them.
FrameAssembler::Step Receiver::takeCarryOver(FrameAssembler& assembler) {
    std::vector<unsigned char> bytes;
    bytes.swap(carryOver);
    return assembler.take(bytes.data(), bytes.size());
}

// Reads until a whole frame is assembled. Only the bytes that each read delivered count: reads
// are often short, and a marker split between two reads is joined. The bytes behind the end
// marker are kept in carryOver for the trailer. False when a stop cut it short.
bool Receiver::assembleFrame(FrameAssembler& assembler) {
    Packet packet;
    for (;;) {
        FrameAssembler::Step step;
        if (!carryOver.empty()) {
            step = takeCarryOver(assembler);
        } else {
            std::size_t length = 0;
            ReadResult result = readStreamPacket(packet, length);
            if (result == ReadResult::stopped) {
                return false;
            }
            if (result == ReadResult::deviceLost) {
                if (!reconnect(&assembler)) {
                    return false;
                }
                continue;
            }
            step = assembler.take(packet.data(), length);
        }
        reportDrops(assembler, frameLog, dropReport);
        if (step == FrameAssembler::Step::complete) {
            carryOver.swap(assembler.rest());
            return true;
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
    // A frame whose distance line has been printed is saved and logged even when a stop comes
    // now: what the console showed is also on disk and in the log.
    if (!readDistance()) {
        return 1;
    }
    // A frame that could not be saved is still shown: only its file failed.
    std::string savedFile = saveImages && !trailerLost ? saveFrame(frame) : std::string();
    framesSaved += savedFile.empty() ? 0 : 1;
    publishFrame(frame);
    if (frameLog != nullptr) {
        FrameRecord record = frameLog->frameReceived(distance, distanceFresh, savedFile);
        // The assembled bytes are released here anyway: the feed takes them instead of a copy.
        if (frameFeed != nullptr) frameFeed->feed(record, frameLog->tally(), std::move(frame));
    }
    return 1;
}
