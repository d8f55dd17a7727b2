/*
 * Counts frames by their start and end markers, keeping the previous byte so that a marker split
 * between two calls is still seen.
 */
#include "bench/FrameCounter.h"

#include "frames/markers.h"

std::size_t FrameCounter::take(const unsigned char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length && !done_; ++i) {
        const unsigned char byte = bytes[i];
        const bool afterLead = previous_ == markerLead;
        previous_ = byte;
        if (afterLead && byte == startMarkerSecond) {
            if (limit_ && frames_ >= *limit_) {
                done_ = true;
                // A marker at bytes 10 and 11 gives 10, leaving out its lead; at i 0 the lead came
                // with the previous call.
                return i == 0 ? 0 : i - 1;
            }
            inFrame_ = true;
        } else if (afterLead && byte == endMarkerSecond && inFrame_) {
            inFrame_ = false;
            ++frames_;
        }
    }
    return length;
}
