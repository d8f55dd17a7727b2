#include "link/FrameAssembler.h"

#include <algorithm>
#include <cstring>

#include "frames/markers.h"

namespace {
constexpr unsigned char scanHeaderCode = 0xDA;
// The second byte of the head's distance record FF 69: no JPEG marker has this code.
constexpr unsigned char trailerSecond = 0x69;
// Bytes a frame may look at again beyond twice what it took from reads.
constexpr std::size_t lookAgainAllowance = 256u << 10;

// Restart markers and TEM stand alone; every other marker ahead of the scan carries a length.
bool standsAlone(unsigned char code) { return (code >= 0xD0 && code <= 0xD7) || code == 0x01; }

bool carriesLength(unsigned char code) {
    return code >= 0xC0 && code <= 0xFE && !(code >= 0xD0 && code <= endMarkerSecond);
}

struct Pairs {
    bool endUnopened = false;                              // an end marker with no start marker before it
    bool startOpen = false;                                // a start marker with no end marker after it
    std::size_t lastStart = static_cast<std::size_t>(-1);  // where the last start marker stands
};

// How the start and end markers in bytes [from, to) pair up. A thumbnail within a segment
// holds both, in this order.
Pairs pairsIn(const std::vector<unsigned char>& bytes, std::size_t from, std::size_t to) {
    Pairs pairs;
    for (std::size_t at = from; at + 1 < to; ++at) {
        const void* lead = std::memchr(bytes.data() + at, markerLead, to - 1 - at);
        if (lead == nullptr) {
            break;
        }
        at = static_cast<std::size_t>(static_cast<const unsigned char*>(lead) - bytes.data());
        if (bytes[at + 1] == startMarkerSecond) {
            pairs.startOpen = true;
            pairs.lastStart = at;
        } else if (bytes[at + 1] == endMarkerSecond) {
            pairs.endUnopened = pairs.endUnopened || !pairs.startOpen;
            pairs.startOpen = false;
        }
    }
    return pairs;
}
}  // namespace

FrameAssembler::Step FrameAssembler::take(const unsigned char* bytes, std::size_t length) {
    drops_.clear();
    if (complete_) {
        rest_.insert(rest_.end(), bytes, bytes + length);
        return Step::complete;
    }
    taken_ += length;
    std::vector<unsigned char> work;
    for (;;) {
        std::size_t used = feed(bytes, length);
        if (complete_) {
            rest_.insert(rest_.end(), bytes + used, bytes + length);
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
    segmentStart_ = none;
    afterSegment_ = false;
    taken_ = 0;
    lookedAgain_ = 0;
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
        Outcome outcome = Outcome::more;
        if (state_ == State::segment || state_ == State::scan || state_ == State::data) {
            std::size_t taken = 0;
            outcome = takeRun(bytes + at, length - at, taken);
            at += taken;
        } else {
            outcome = takeByte(bytes[at++]);
        }
        if (outcome == Outcome::again) {
            again_.insert(again_.end(), bytes + at, bytes + length);
            return length;
        }
        if (outcome == Outcome::complete && frame_.size() <= maxFrameBytes) {
            complete_ = true;
            return at;
        }
        if (frame_.size() > maxFrameBytes) {
            drop(DropReason::tooLong, frame_.size());
            // Its last FF may begin the next frame's start marker; a frame that was whole has
            // left its bytes behind its end marker, its trailer first, for the search.
            pending_ = outcome == Outcome::more && frame_.back() == markerLead ? 1 : 0;
            runPhase_ = outcome == Outcome::complete ? 0 : outsideRecords;
            std::vector<unsigned char> behind;
            behind.swap(rest_);
            complete_ = false;
            frame_.clear();
            state_ = State::seeking;
            if (!behind.empty()) {
                again_ = std::move(behind);
                again_.insert(again_.end(), bytes + at, bytes + length);
                return length;
            }
        }
    }
    return length;
}

// The bulk of a frame: a segment's declared bytes, or data up to its next FF.
FrameAssembler::Outcome FrameAssembler::takeRun(const unsigned char* bytes, std::size_t length,
                                                std::size_t& taken) {
    if (state_ == State::segment) {
        taken = std::min(segmentLeft_, length);
        segmentLeft_ -= taken;
        if (segmentLeft_ == 0) {
            state_ = State::segmentEnd;
        }
        std::size_t before = frame_.size();
        frame_.insert(frame_.end(), bytes, bytes + taken);
        return endsBeforeTrailer(before >= 3 ? before - 3 : 0);
    }
    const void* lead = std::memchr(bytes, markerLead, length);
    taken = lead == nullptr ? length
                            : static_cast<std::size_t>(static_cast<const unsigned char*>(lead) - bytes) + 1;
    if (lead != nullptr) {
        state_ = state_ == State::scan ? State::scanLead : State::dataLead;
    }
    frame_.insert(frame_.end(), bytes, bytes + taken);
    return Outcome::more;
}

FrameAssembler::Outcome FrameAssembler::takeByte(unsigned char byte) {
    frame_.push_back(byte);
    switch (state_) {
        case State::markerLead:
            if (byte != markerLead) {
                return structureBroken();
            }
            afterSegment_ = false;
            state_ = State::markerCode;
            return Outcome::more;
        case State::segmentEnd:
        case State::skipping:
            if (byte == markerLead) {
                afterSegment_ = true;
                skipped_ = state_ == State::skipping;
                state_ = State::markerCode;
                return Outcome::more;
            }
            // A decoder skips what lies between a segment's declared end and the next marker.
            state_ = State::skipping;
            return byte == trailerSecond ? endsBeforeTrailer(frame_.size() - 4) : Outcome::more;
        case State::markerCode:
            return afterSegment_ ? afterSegment(byte) : takeMarkerCode(byte);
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
            segmentStart_ = frame_.size();
            state_ = segmentLeft_ == 0 ? State::segmentEnd : State::segment;
            return Outcome::more;
        }
        case State::scanLead:
            return takeScanMarker(byte);
        case State::dataLead:
            return takeDataMarker(byte);
        default:
            return Outcome::more;
    }
}

// The marker behind a segment. One reached by skipping bytes is taken only when the skipped
// bytes and the segment's hold whole pairs of start and end markers; an end marker right at the
// declared end of a segment that opened a start marker is the thumbnail's, not the frame's.
FrameAssembler::Outcome FrameAssembler::afterSegment(unsigned char byte) {
    if (byte == markerLead) {
        return Outcome::more;  // a fill byte ahead of the marker
    }
    if (byte == 0x00) {
        state_ = State::skipping;  // FF 00 is data to a decoder that skips
        return Outcome::more;
    }
    if (byte == trailerSecond) {
        Outcome outcome = endsBeforeTrailer(frame_.size() - 4);
        if (outcome != Outcome::more) {
            return outcome;
        }
    }
    if (unconfirmed_ != none) {
        Pairs pairs = pairsIn(frame_, unconfirmed_, frame_.size() - 2);
        if (skipped_ && (pairs.endUnopened || pairs.startOpen)) {
            return lookAgain();
        }
        if (!skipped_ && byte == endMarkerSecond && pairs.startOpen) {
            state_ = State::skipping;
            return Outcome::more;
        }
    }
    afterSegment_ = false;
    return takeMarkerCode(byte);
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
    segmentStart_ = none;
    if (byte == scanHeaderCode) {
        // The scan header's few bytes hold no FF; entropy-coded data follows.
        state_ = State::scan;
    } else if (standsAlone(byte)) {
        state_ = State::markerLead;
    } else {
        beginSegment();
    }
    return Outcome::more;
}

// An FF in the entropy-coded data. Between the scans of a progressive JPEG come the segments of
// the next scan (its tables, comments and header), each with its length.
FrameAssembler::Outcome FrameAssembler::takeScanMarker(unsigned char byte) {
    if (byte == endMarkerSecond) {
        return Outcome::complete;
    }
    if (byte == startMarkerSecond) {
        beginAgain();
    } else if (byte != scanHeaderCode && carriesLength(byte)) {
        beginSegment();
    } else if (byte != markerLead) {
        // The next scan's header (its few bytes hold no FF), FF 00, a restart marker or any
        // other pair: entropy-coded data goes on.
        state_ = State::scan;
    }
    return Outcome::more;
}

FrameAssembler::Outcome FrameAssembler::takeDataMarker(unsigned char byte) {
    if (byte == endMarkerSecond) {
        return Outcome::complete;
    }
    if (byte == startMarkerSecond) {
        beginAgain();
    } else if (byte != markerLead) {
        state_ = State::data;
    }
    return Outcome::more;
}

void FrameAssembler::beginSegment() {
    lengthAt_ = frame_.size();
    state_ = State::lengthHigh;
}

// Bytes FF D9 FF 69 from `from` on, within the last segment and ending with the byte just
// taken: the frame's end marker and its trailer. No declared length covers them: the frame ends
// at that end marker, and what followed it is the caller's. Unless the segment's bytes opened a
// start marker before it: then that was where the frame began, and the length was none.
FrameAssembler::Outcome FrameAssembler::endsBeforeTrailer(std::size_t from) {
    if (segmentStart_ == none || frame_.size() < 4) {
        return Outcome::more;
    }
    for (std::size_t at = std::max(from, segmentStart_); at + 3 < frame_.size(); ++at) {
        if (frame_[at] != markerLead || frame_[at + 1] != endMarkerSecond || frame_[at + 2] != markerLead ||
            frame_[at + 3] != trailerSecond) {
            continue;
        }
        if (unconfirmed_ != none && pairsIn(frame_, unconfirmed_, at).startOpen && mayLookAgain()) {
            return lookAgain();
        }
        rest_.assign(frame_.begin() + static_cast<long>(at + 2), frame_.end());
        frame_.resize(at + 2);
        return Outcome::complete;
    }
    return Outcome::more;
}

// No marker where the structure needs one, or one that the segment's bytes belie. When the
// last segment's length has not been confirmed, it was no length: its bytes are looked at again
// as data. Otherwise the frame's bytes are data from here on.
FrameAssembler::Outcome FrameAssembler::structureBroken() {
    state_ = State::data;
    if (unconfirmed_ == none) {
        return Outcome::more;
    }
    return lookAgain();
}

bool FrameAssembler::mayLookAgain() const {
    return unconfirmed_ != none &&
           lookedAgain_ + (frame_.size() - unconfirmed_) <= 2 * taken_ + lookAgainAllowance;
}

FrameAssembler::Outcome FrameAssembler::lookAgain() {
    bool allowed = mayLookAgain();
    std::size_t from = unconfirmed_;
    unconfirmed_ = none;
    segmentStart_ = none;
    afterSegment_ = false;
    state_ = State::data;
    if (!allowed) {
        // A stream that keeps declaring false lengths: only the bytes from the last start marker
        // they hold are looked at again, as a frame of their own; without one, the bytes are
        // data from here on.
        std::size_t lastStart = pairsIn(frame_, from, frame_.size() - 1).lastStart;
        if (lastStart != none) {
            again_.assign(frame_.begin() + static_cast<long>(lastStart), frame_.end());
            frame_.resize(lastStart);
            return Outcome::again;
        }
        bool marker = frame_.size() >= 2 && frame_[frame_.size() - 2] == markerLead;
        return marker ? takeDataMarker(frame_.back()) : Outcome::more;
    }
    lookedAgain_ += frame_.size() - from;
    again_.assign(frame_.begin() + static_cast<long>(from), frame_.end());
    frame_.resize(from);
    return Outcome::again;
}

void FrameAssembler::beginFrame() {
    frame_.assign({markerLead, startMarkerSecond});
    state_ = State::markerLead;
    unconfirmed_ = none;
    segmentStart_ = none;
    afterSegment_ = false;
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
