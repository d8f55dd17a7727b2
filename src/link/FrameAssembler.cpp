#include "link/FrameAssembler.h"

#include <algorithm>
#include <cstring>

#include "frames/markers.h"

namespace {
constexpr unsigned char scanHeaderCode = 0xDA;

// Restart markers and TEM stand alone; every other marker ahead of the scan carries a length.
bool standsAlone(unsigned char code) { return (code >= 0xD0 && code <= 0xD7) || code == 0x01; }

bool carriesLength(unsigned char code) {
    return code >= 0xC0 && code <= 0xFE && !(code >= 0xD0 && code <= endMarkerSecond);
}
}  // namespace

FrameAssembler::Step FrameAssembler::take(const unsigned char* bytes, std::size_t length) {
    drops_.clear();
    if (complete_) {
        rest_.insert(rest_.end(), bytes, bytes + length);
        return Step::complete;
    }
    std::vector<unsigned char> work;
    for (;;) {
        std::size_t used = feed(bytes, length);
        if (complete_) {
            rest_.assign(bytes + used, bytes + length);
            return Step::complete;
        }
        if (again_.empty()) {
            return Step::more;
        }
        // A declared length proved false: its bytes, and what followed them, go again as data.
        work.swap(again_);
        again_.clear();
        bytes = work.data();
        length = work.size();
    }
}

void FrameAssembler::restart() {
    frame_.clear();
    rest_.clear();
    again_.clear();
    state_ = State::seeking;
    complete_ = false;
    unconfirmed_ = none;
    pending_ = 0;
    runPhase_ = outsideRecords;
}

// Takes bytes until the frame is complete (the bytes used so far) or they run out (all of them).
std::size_t FrameAssembler::feed(const unsigned char* bytes, std::size_t length) {
    std::size_t at = 0;
    while (at < length) {
        if (state_ == State::seeking) {
            PairMatch start = findFrameStart(bytes + at, length - at, pending_, runPhase_);
            if (start.index < 0) {
                return length;
            }
            at += start.straddles ? 1 : static_cast<std::size_t>(start.index) + 2;
            beginFrame();
            continue;
        }
        if (state_ == State::segment || state_ == State::scan) {
            at += takeRun(bytes + at, length - at);
        } else {
            Outcome outcome = takeByte(bytes[at++]);
            if (outcome == Outcome::complete) {
                complete_ = true;
                return at;
            }
            if (outcome == Outcome::again) {
                again_.insert(again_.end(), bytes + at, bytes + length);
                return length;
            }
        }
        if (frame_.size() > maxFrameBytes) {
            drop(DropReason::tooLong, frame_.size());
            // Its last FF may begin the next frame's start marker.
            pending_ = frame_.back() == markerLead ? 1 : 0;
            runPhase_ = outsideRecords;
            frame_.clear();
            state_ = State::seeking;
        }
    }
    return length;
}

// The bulk of a frame: a segment's declared bytes, or scanned data up to its next FF.
std::size_t FrameAssembler::takeRun(const unsigned char* bytes, std::size_t length) {
    std::size_t taken;
    if (state_ == State::segment) {
        taken = std::min(segmentLeft_, length);
        segmentLeft_ -= taken;
        if (segmentLeft_ == 0) {
            state_ = State::markerLead;
        }
    } else {
        const void* lead = std::memchr(bytes, markerLead, length);
        taken = lead == nullptr
                    ? length
                    : static_cast<std::size_t>(static_cast<const unsigned char*>(lead) - bytes) + 1;
        if (lead != nullptr) {
            state_ = State::scanLead;
        }
    }
    frame_.insert(frame_.end(), bytes, bytes + taken);
    return taken;
}

FrameAssembler::Outcome FrameAssembler::takeByte(unsigned char byte) {
    frame_.push_back(byte);
    switch (state_) {
        case State::markerLead:
            if (byte != markerLead) {
                return structureBroken();
            }
            state_ = State::markerCode;
            return Outcome::more;
        case State::markerCode:
            return takeMarkerCode(byte);
        case State::lengthHigh:
            lengthHigh_ = byte;
            state_ = State::lengthLow;
            return Outcome::more;
        case State::lengthLow: {
            unsigned declared = lengthHigh_ << 8 | byte;
            if (declared < 2) {
                return structureBroken();
            }
            segmentLeft_ = declared - 2;
            unconfirmed_ = lengthAt_;
            state_ = segmentLeft_ == 0 ? State::markerLead : State::segment;
            return Outcome::more;
        }
        case State::scanLead:
            if (byte == endMarkerSecond) {
                return Outcome::complete;
            }
            if (byte == startMarkerSecond) {
                beginAgain();
            } else if (byte != markerLead) {
                state_ = State::scan;  // FF 00, a restart marker or any other pair: data
            }
            return Outcome::more;
        default:
            return Outcome::more;
    }
}

FrameAssembler::Outcome FrameAssembler::takeMarkerCode(unsigned char byte) {
    if (byte == markerLead) {
        return Outcome::more;  // a fill byte ahead of the marker
    }
    if (byte == endMarkerSecond) {
        return Outcome::complete;
    }
    if (byte == startMarkerSecond) {
        beginAgain();
        return Outcome::more;
    }
    if (!standsAlone(byte) && !carriesLength(byte)) {
        return structureBroken();
    }
    // A marker stands where the last segment ended, so its length was true.
    unconfirmed_ = none;
    if (byte == scanHeaderCode) {
        // The scan header's few bytes hold no FF; entropy-coded data follows.
        state_ = State::scan;
    } else if (standsAlone(byte)) {
        state_ = State::markerLead;
    } else {
        lengthAt_ = frame_.size();
        state_ = State::lengthHigh;
    }
    return Outcome::more;
}

// No marker where the structure needs one. When the last segment's length has not been
// confirmed, it was no length: its bytes are looked at again as data. Otherwise the frame's
// bytes are data from here on.
FrameAssembler::Outcome FrameAssembler::structureBroken() {
    state_ = State::scan;
    if (unconfirmed_ == none) {
        return Outcome::more;
    }
    again_.assign(frame_.begin() + static_cast<long>(unconfirmed_), frame_.end());
    frame_.resize(unconfirmed_);
    unconfirmed_ = none;
    return Outcome::again;
}

void FrameAssembler::beginFrame() {
    frame_.assign({markerLead, startMarkerSecond});
    state_ = State::markerLead;
    unconfirmed_ = none;
}

// A start marker where the frame can hold none: the frame was cut short, and a new one begins.
// A frame that held nothing but its own start marker goes without a notice.
void FrameAssembler::beginAgain() {
    std::size_t collected = frame_.size() - 2;
    if (collected > 2) {
        drop(DropReason::newStart, collected);
    }
    beginFrame();
}

void FrameAssembler::drop(DropReason reason, std::size_t bytes) { drops_.push_back({reason, bytes}); }
