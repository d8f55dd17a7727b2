#include "frames/markers.h"

#include <algorithm>
#include <cstring>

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

PairMatch findFrameStart(const unsigned char* bytes, std::size_t length, int& pending, int& valueLeft) {
    std::size_t at = 0;
    if (length > 0 && pending == 1) {
        pending = 0;
        if (bytes[0] == startMarkerSecond) {
            return {0, true};
        }
        if (bytes[0] == recordTag) {
            valueLeft = recordValueBytes;
            at = 1;
        }
    }
    for (;;) {
        std::size_t skip = std::min<std::size_t>(static_cast<std::size_t>(valueLeft), length - at);
        at += skip;
        valueLeft -= static_cast<int>(skip);
        if (at == length) {
            return {-1, false};
        }
        const void* lead = std::memchr(bytes + at, markerLead, length - at);
        if (lead == nullptr) {
            return {-1, false};
        }
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(lead) - bytes);
        if (at + 1 == length) {
            pending = 1;
            return {-1, false};
        }
        unsigned char next = bytes[at + 1];
        if (next == startMarkerSecond) {
            return {static_cast<int>(at), false};
        }
        if (next == recordTag) {
            valueLeft = recordValueBytes;
            at += 2;
        } else {
            at += 1;  // another FF may begin a marker here
        }
    }
}
