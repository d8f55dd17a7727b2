#include "link/trailer.h"

namespace {
constexpr unsigned char recordLead = 0xFF;
constexpr unsigned char recordTag = 0x69;
constexpr std::size_t recordSize = 4;

bool recordStartsAt(const TrailerWindow& window, std::size_t p) {
    return window[p] == recordLead && window[p + 1] == recordTag;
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
