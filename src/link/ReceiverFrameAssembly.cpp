#include <iostream>
#include <memory>
#include <utility>

#include "display/Displayer.h"
#include "frames/markers.h"
#include "link/DropReport.h"
#include "link/FrameAssembler.h"
#include "link/Receiver.h"

int Receiver::findStart(Packet* packet) {
    return findPair(packet->data(), packet->size(), markerLead, startMarkerSecond, markerPending).index;
}

int Receiver::findEnd(Packet* packet) {
    return findPair(packet->data(), packet->size(), markerLead, endMarkerSecond, markerPending).index;
}

namespace {
void reportDrops(const FrameAssembler& assembler, const FrameSinks& sinks, DropReport& report) {
    for (const FrameAssembler::Drop& drop : assembler.drops()) {
        sinks.dropped();
        report.dropped(drop);
    }
}
}  // namespace

// Reads until a whole frame is assembled, beginning with `ahead`, the stream the last frame's
// trailer window left. Only the bytes that each read delivered count: reads are often short,
// and a marker split between two reads is joined. The bytes behind the end marker stay in the
// assembler for the trailer. False when a stop cut it short.
bool Receiver::assembleFrame(FrameAssembler& assembler, std::vector<unsigned char> ahead) {
    FrameAssembler::Step step = assembler.take(ahead.data(), ahead.size());
    reportDrops(assembler, frameSinks, dropReport);
    Packet packet;
    FramePacing pacing(lastFrameBytes);
    pacing.received(assembler.frame().size(), monotonicNanoseconds());
    while (step != FrameAssembler::Step::complete) {
        std::size_t length = 0;
        ReadResult result = readStreamPacket(packet, length, packetSize, &assembler.frame(), &pacing);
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
        reportDrops(assembler, frameSinks, dropReport);
        pacing.received(assembler.frame().size(), monotonicNanoseconds());
    }
    lastFrameBytes = assembler.frame().size();
    return true;
}

int Receiver::fillBuffer(bool saveImages) {
    if (simulatedStream && !pauseUnlessStopped(simulatedFramePause, stopSignal)) {
        return 1;
    }
    StreamRest ahead = std::exchange(nextSearch, {});
    FrameAssembler assembler(markerPending, ahead.runPhase);
    // A stop ends the call without a frame: nothing is saved or published.
    if (!assembleFrame(assembler, std::move(ahead.bytes))) {
        return 1;
    }
    std::vector<unsigned char>& frame = assembler.frame();
    // Whatever is left of its decode is done now, while the trailer may still be on its way.
    if (!simulatedStream && displayer != nullptr) {
        displayer->decodeAhead(frame, true);
    }
    // What the trailer window leaves of the stream is where the next frame's search begins.
    std::optional<TrailerReading> reading = readTrailer(std::move(assembler.rest()), nextSearch);
    if (!reading) {
        return 1;
    }
    distance = reading->distance;
    printDistance();
    if (!simulatedStream) {
        trailerMisses.frameEnded(reading->startWaitedOut, trailerStartMs);
        if (reading->startWaitedOut) counts.trailerMisses.fetch_add(1, std::memory_order_relaxed);
    }
    // A frame whose distance line has been printed is saved and logged even when a stop comes
    // now: what the console showed is also on disk and in the log. A frame that could not be
    // saved is still shown: only its file failed.
    std::string savedFile = saveImages && !reading->lineLost ? saveFrame(frame) : std::string();
    framesSaved += savedFile.empty() ? 0 : 1;
    publishFrame(frame);
    // Without outputs a frame costs nothing more. The assembled bytes are released here anyway:
    // the outputs share them instead of a copy.
    if (!frameSinks.empty()) {
        frameSinks.received({receptionClock.stamp(distance, reading->own, savedFile),
                             std::make_shared<const std::vector<unsigned char>>(std::move(frame))});
    }
    return 1;
}
