#include <iostream>

#include "link/Receiver.h"
#include "link/trailer.h"
#include "os/StopSignal.h"

// Fills the window, first from the bytes behind the end marker, then from reads of no more than
// the window still misses, until it is full, the next frame begins, or the line goes quiet. The
// bytes it leaves, with the FF that may begin a start marker, begin the next frame's search.
// `readsWhole` tells whether every read that gave the frame's end or the window returned while
// the line was still up. False when a stop cut it short.
bool Receiver::fillTrailerWindow(TrailerCollector& collector, bool& readsWhole) {
    // The read that gave the end marker, and the bytes behind it, came before this look.
    readsWhole = lineStillUp();
    std::size_t used = collector.take(carryOver.data(), carryOver.size());
    carryOver.erase(carryOver.begin(), carryOver.begin() + static_cast<long>(used));
    Packet packet;
    while (!collector.ended()) {
        InputWait wait = waitForInputWithin(fd, stopSignal, trailerQuietMs);
        if (wait == InputWait::stopped) {
            return false;
        }
        if (wait == InputWait::quiet) {
            collector.end();
            break;
        }
        if (wait == InputWait::hungUp) {
            trailerLost = true;
            // The head went away right behind its frame: the frame goes on with the distance
            // its window gave so far, and the next read of the stream reopens the device.
            collector.end();
            return true;
        }
        std::size_t length = 0;
        ReadResult result = readStreamPacket(packet, length, collector.missing());
        if (result == ReadResult::stopped) {
            return false;
        }
        if (result == ReadResult::failed) {
            // The distance line follows on the same line and shows what the window holds.
            std::cout << "ERROR IN READ!!! ";
        }
        if (result == ReadResult::deviceLost) {
            trailerLost = true;
            // What was read of the old stream is of no use to the new one.
            if (!reconnect()) {
                return false;
            }
        }
        if (result != ReadResult::data) {
            // The head went away (and is open again) or the read failed: the frame keeps the
            // distance its window gave so far.
            collector.end();
            return true;
        }
        used = collector.take(packet.data(), length);
        readsWhole = readsWhole && lineStillUp();
        carryOver.insert(carryOver.end(), packet.begin() + static_cast<long>(used),
                         packet.begin() + static_cast<long>(length));
    }
    if (collector.leadCarried()) {
        carryOver.insert(carryOver.begin(), 0xFF);
    }
    return true;
}

// A hang-up throws away what the line still holds, and a read under way at that moment goes on
// with the bytes that arrive after it: the last read before a hang-up can join pieces of the
// stream that were never next to each other. A read is known to hold only bytes from before a
// hang-up when the line is still up after it has returned.
bool Receiver::lineStillUp() const { return waitForInputWithin(fd, nullptr, 0) != InputWait::hungUp; }

// The head sends its trailer right after the frame. A simulated frame has no trailer behind it:
// the line then shows the last value, 0.
int Receiver::getDistance() {
    readDistance();
    return 1;
}

// False when a stop cut the trailer short: then no distance line is printed.
bool Receiver::readDistance() {
    distanceFresh = false;
    trailerLost = false;
    if (!simulatedStream) {
        TrailerCollector collector;
        bool readsWhole = true;
        if (!fillTrailerWindow(collector, readsWhole)) {
            return false;
        }
        distance = distanceFromWindow(collector.window(), distance, distanceFresh);
        // What arrived before the head went away may still hold an accepted record, but only
        // bytes read while the line was still up are known to be the frame's own.
        trailerLost = (trailerLost && !distanceFresh) || !readsWhole;
    }
    std::cout << " Distance: " << std::dec << distance << "  mm" << std::endl;
    return true;
}
