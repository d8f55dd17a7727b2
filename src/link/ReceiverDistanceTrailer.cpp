#include <iostream>

#include "link/Receiver.h"
#include "link/trailer.h"
#include "os/StopSignal.h"

// Fills one trailer window, first from `behind`, the bytes that the frame's last read brought
// behind its end marker, then from reads of no more than the window still misses. It waits up
// to trailerStartMs for the trailer's first byte and, once the trailer has begun, ends the
// window after trailerQuietMs without a byte. What the window leaves goes into `rest`, for the
// next frame's search. Nothing when a stop cut it short.
std::optional<TrailerReading> Receiver::readTrailer(std::vector<unsigned char> behind, StreamRest& rest) {
    TrailerReading reading{distance};
    rest = {};
    if (simulatedStream) {
        rest.bytes = std::move(behind);
        return reading;
    }
    TrailerCollector collector;
    // The read that gave the end marker, and the bytes behind it, came before this look.
    bool readsWhole = lineStillUp();
    std::size_t used = collector.take(behind.data(), behind.size());
    rest.bytes.assign(behind.begin() + static_cast<long>(used), behind.end());
    bool lost = false;
    Packet packet;
    while (!collector.ended()) {
        InputWait wait =
            waitForInputWithin(fd, stopSignal, collector.begun() ? trailerQuietMs : trailerStartMs);
        if (wait == InputWait::stopped) {
            return std::nullopt;
        }
        if (wait == InputWait::quiet) {
            reading.startWaitedOut = !collector.begun();
            break;
        }
        if (wait == InputWait::hungUp) {
            // The head went away right behind its frame: the frame goes on with the distance
            // its window gave so far, and the next read of the stream reopens the device.
            lost = true;
            break;
        }
        std::size_t length = 0;
        ReadResult result = readStreamPacket(packet, length, collector.missing());
        if (result == ReadResult::stopped) {
            return std::nullopt;
        }
        if (result == ReadResult::failed) {
            // The distance line follows on the same line and shows what the window holds.
            std::cout << "ERROR IN READ!!! ";
            break;
        }
        if (result == ReadResult::deviceLost) {
            // What was read of the old stream is of no use to the new one.
            if (!reconnect()) {
                return std::nullopt;
            }
            rest = {};
            return finishReading(reading, collector, true, readsWhole);
        }
        used = collector.take(packet.data(), length);
        readsWhole = readsWhole && lineStillUp();
        rest.bytes.insert(rest.bytes.end(), packet.begin() + static_cast<long>(used),
                          packet.begin() + static_cast<long>(length));
    }
    collector.end();
    // The FF that ended the window may begin the next frame's start marker.
    if (collector.leadCarried()) {
        markerPending = 1;
    }
    rest.runPhase = collector.runPhase();
    return finishReading(reading, collector, lost, readsWhole);
}

TrailerReading Receiver::finishReading(TrailerReading reading, const TrailerCollector& collector, bool lost,
                                       bool readsWhole) const {
    reading.distance = distanceFromWindow(collector.window(), distance, reading.own);
    // What arrived before the head went away may still hold an accepted record, but only bytes
    // read while the line was still up are known to be the frame's own.
    reading.lineLost = (lost && !reading.own) || !readsWhole;
    return reading;
}

// A hang-up throws away what the line still holds, and a read under way at that moment goes on
// with the bytes that arrive after it: the last read before a hang-up can join pieces of the
// stream that were never next to each other. A read is known to hold only bytes from before a
// hang-up when the line is still up after it has returned.
bool Receiver::lineStillUp() const { return waitForInputWithin(fd, nullptr, 0) != InputWait::hungUp; }

// A simulated frame has no trailer behind it: the line then shows the last value, 0.
int Receiver::getDistance() {
    StreamRest rest;
    std::optional<TrailerReading> reading = readTrailer({}, rest);
    if (reading) {
        distance = reading->distance;
        printDistance();
        nextSearch = std::move(rest);
    }
    return 1;
}

void Receiver::printDistance() const {
    std::cout << " Distance: " << std::dec << distance << "  mm" << std::endl;
}
