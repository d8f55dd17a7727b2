/*
 * Finds two-byte markers in a stream that arrives in pieces cut anywhere. `pending` carries a pair
 * split between two pieces and `runPhase` the place in a run of distance records, so the caller
 * keeps both and passes the pieces in stream order. findFrameStart walks the records first, then
 * leaves the remaining bytes to findPair.
 */
#include "frames/markers.h"

PairMatch findPair(const unsigned char* bytes, std::size_t length, unsigned char first, unsigned char second,
                   int& pending) {
    if (length == 0) {
        return {-1, false};
    }
    if (pending == 1) {
        pending = 0;
        if (bytes[0] == second) {
            return {0, true};
        }
    }
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (bytes[i] == first && bytes[i + 1] == second) {
            return {static_cast<int>(i), false};
        }
    }
    if (bytes[length - 1] == first) {
        pending = 1;
    }
    return {-1, false};
}

PairMatch findFrameStart(const unsigned char* bytes, std::size_t length, int& pending, int& runPhase) {
    std::size_t at = 0;
    while (runPhase != outsideRecords && at < length) {
        unsigned char byte = bytes[at];
        if (runPhase == 0) {
            if (byte != markerLead) {
                runPhase = outsideRecords;
                break;
            }
            runPhase = 1;
            pending = at + 1 == length ? 1 : 0;
        } else if (runPhase == 1) {
            pending = 0;
            if (byte == startMarkerSecond) {
                return at == 0 ? PairMatch{0, true} : PairMatch{static_cast<int>(at) - 1, false};
            }
            if (byte != recordTag) {
                runPhase = outsideRecords;  // this byte is searched as any other
                break;
            }
            runPhase = 2;
        } else {
            runPhase = runPhase == 3 ? 0 : 3;
        }
        ++at;
    }
    if (at == length) {
        return {-1, false};
    }
    PairMatch match = findPair(bytes + at, length - at, markerLead, startMarkerSecond, pending);
    // findPair counts from `at`, so its index is moved back to the whole piece: in FF 69 FF D8 00
    // FF D8 the run breaks at 4, findPair gives 1 and the result is 5.
    if (match.index >= 0 && !match.straddles) {
        match.index += static_cast<int>(at);
    }
    return match;
}
