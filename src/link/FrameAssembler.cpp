#include "link/FrameAssembler.h"

#include "link/markers.h"

FrameAssembler::Step FrameAssembler::take(const unsigned char* bytes, std::size_t length) {
    if (length == 0) {
        return Step::more;
    }
    if (!collecting_) {
        collecting_ = takeStart(bytes, length);
        return Step::more;
    }
    bool complete = takeUpToEnd(bytes, length);
    if (frame_.size() > maxFrameBytes) {
        frame_.clear();
        collecting_ = false;
        return Step::dropped;
    }
    return complete ? Step::complete : Step::more;
}

void FrameAssembler::restart() {
    frame_.clear();
    collecting_ = false;
    pending_ = 0;
}

// Seeking the start: when found, the frame begins with it and the rest of these bytes.
bool FrameAssembler::takeStart(const unsigned char* bytes, std::size_t length) {
    PairMatch start = findPair(bytes, length, markerLead, startMarkerSecond, pending_);
    if (start.index < 0) {
        return false;
    }
    if (start.straddles) {
        frame_.push_back(markerLead);
        frame_.insert(frame_.end(), bytes, bytes + length);
    } else {
        frame_.insert(frame_.end(), bytes + start.index, bytes + length);
    }
    return true;
}

// Collecting: appends these bytes up to and including the first end marker. True when that
// marker closed the frame.
bool FrameAssembler::takeUpToEnd(const unsigned char* bytes, std::size_t length) {
    PairMatch end = findPair(bytes, length, markerLead, endMarkerSecond, pending_);
    std::size_t taken = end.index < 0 ? length : end.straddles ? 1 : static_cast<std::size_t>(end.index) + 2;
    frame_.insert(frame_.end(), bytes, bytes + taken);
    return end.index >= 0;
}
