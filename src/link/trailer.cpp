#include "link/trailer.h"

#include "frames/markers.h"

namespace {
constexpr std::size_t recordSize = 4;

bool recordStartsAt(const TrailerWindow& window, std::size_t p) {
    return window[p] == markerLead && window[p + 1] == recordTag;
}
}  // namespace

int distanceFromWindow(const TrailerWindow& window, int previous) {
    bool accepted = false;
    return distanceFromWindow(window, previous, accepted);
}

int distanceFromWindow(const TrailerWindow& window, int previous, bool& accepted) {
    int distance = previous;
    accepted = false;
    // A record at p is accepted only when another record starts at p + 4, whose first two bytes
    // must lie inside the window: p + 5 <= 11.
    for (std::size_t p = 0; p + recordSize + 1 < trailerWindowSize; ++p) {
        if (recordStartsAt(window, p) && recordStartsAt(window, p + recordSize)) {
            distance = window[p + 2] * 256 + window[p + 3];
            accepted = true;
        }
    }
    return distance;
}

std::size_t TrailerCollector::take(const unsigned char* bytes, std::size_t length) {
    std::size_t used = 0;
    while (used < length && !ended_) {
        unsigned char byte = bytes[used];
        bool value = phase_ >= 2;
        if (value) {
            phase_ = phase_ == 3 ? 0 : 3;  // a distance byte, whatever it holds
        } else if (lead_ && byte == startMarkerSecond) {
            end();  // the next frame's start marker: the window holds its FF, which leaves it
            break;
        } else if (lead_ && byte == recordTag) {
            phase_ = 2;
        } else if (byte == markerLead) {
            phase_ = phase_ == 0 ? 1 : outsideRecords;
        } else {
            phase_ = outsideRecords;
        }
        lead_ = !value && byte == markerLead;
        window_[filled_++] = byte;
        ++used;
        if (filled_ == trailerWindowSize) {
            end();
        }
    }
    return used;
}

void TrailerCollector::end() {
    if (ended_) {
        return;
    }
    ended_ = true;
    if (lead_) {
        window_[--filled_] = 0;
        leadCarried_ = true;
        lead_ = false;
    }
}
