#pragma once

#include <cstddef>
#include <vector>

#include "frames/markers.h"

// A frame that grows past this without an end marker is not a camera frame (real ones are tens
// of kilobytes): it is dropped, so a stream that never closes its frame cannot eat the memory.
inline constexpr std::size_t maxFrameBytes = 4u << 20;

// Cuts one JPEG frame, start marker through end marker, out of the bytes that successive reads
// of the head's stream delivered. Pure: it does no I/O, so any stream cut into any reads can be
// fed to it. Bytes ahead of the start marker are dropped; the bytes behind the end marker are
// kept for the caller (rest()), since the frame's trailer and the next frame begin there.
//
// While collecting it follows the JPEG's own structure, and tolerates what a decoder tolerates.
// Every marker segment declares its length, so a start or end marker inside one (an EXIF
// thumbnail in APP1) is data; that holds between the scans of a progressive JPEG as well as
// ahead of the first. Where a segment's declared length does not end on a marker, the bytes up
// to the next marker are skipped, as a decoder skips them, so a length off by a few bytes still
// gives the whole frame; but the length is trusted only when the bytes it covered, and those
// skipped, hold their start and end markers in pairs (a thumbnail whole). Otherwise it was no
// length: its bytes are looked at again as data. A length is never trusted past an end marker
// that the head's trailer record FF 69 follows: the frame ends there. In the entropy-coded data
// an FF stands only in FF 00, a restart marker or a fill, so a start marker there means the
// frame was cut short: it is dropped and the new one collected. Bytes that do not follow the
// structure at all are taken as data up to the end marker, and such a frame fails later at
// decoding.
class FrameAssembler {
public:
    enum class Step {
        more,      // the frame is not complete yet
        complete,  // frame() holds the whole frame, rest() the bytes taken behind it
    };

    enum class DropReason {
        tooLong,   // the frame outgrew maxFrameBytes
        newStart,  // a start marker came where the frame could hold none
    };
    struct Drop {
        DropReason reason;
        std::size_t bytes;  // what had been collected of the dropped frame
    };

    // `markerPending` is the receiver's flag that joins a start marker split between two reads.
    // `runPhase` is where the stream ahead of these bytes left a run of distance records
    // (findFrameStart): the search passes over the value bytes of the records that follow.
    explicit FrameAssembler(int& markerPending, int runPhase = outsideRecords)
        : pending_(markerPending), runPhase_(runPhase) {}

    // Takes the bytes of one read; an empty read changes nothing. Once it gives complete, the
    // assembler takes nothing more.
    Step take(const unsigned char* bytes, std::size_t length);

    // The device was opened again: its new stream owes nothing to the old one.
    void restart();

    std::vector<unsigned char>& frame() { return frame_; }
    // After complete: the bytes this assembler took behind the end marker, in stream order.
    std::vector<unsigned char>& rest() { return rest_; }
    // The frames dropped during the last take, in order.
    const std::vector<Drop>& drops() const { return drops_; }

private:
    enum class State {
        seeking,     // no frame yet: looking for a start marker
        markerLead,  // after the start marker or a marker that stands alone: an FF must come
        segmentEnd,  // where a segment's declared length ends: a marker should come
        skipping,    // bytes behind a segment's declared end, up to the next marker
        markerCode,  // after an FF between segments: the marker's code
        lengthHigh,  // the segment length's two bytes
        lengthLow,
        segment,   // inside a segment of declared length
        scan,      // entropy-coded data
        scanLead,  // an FF in the entropy-coded data
        data,      // bytes that follow no structure: only start and end markers count
        dataLead,  // an FF in such bytes
    };
    enum class Outcome { more, complete, again };

    std::size_t feed(const unsigned char* bytes, std::size_t length);
    Outcome takeRun(const unsigned char* bytes, std::size_t length, std::size_t& taken);
    Outcome takeByte(unsigned char byte);
    Outcome takeMarkerCode(unsigned char byte);
    Outcome takeScanMarker(unsigned char byte);
    Outcome takeDataMarker(unsigned char byte);
    Outcome afterSegment(unsigned char byte);
    Outcome structureBroken();
    bool mayLookAgain() const;
    Outcome lookAgain();
    void beginSegment();
    Outcome endsBeforeTrailer(std::size_t from);
    void beginFrame();
    void beginAgain();
    void drop(DropReason reason, std::size_t bytes);

    static constexpr std::size_t none = static_cast<std::size_t>(-1);

    int& pending_;
    int runPhase_;  // while seeking: where the stream stands in a run of distance records
    State state_ = State::seeking;
    bool complete_ = false;
    unsigned lengthHigh_ = 0;
    std::size_t segmentLeft_ = 0;
    // The marker now read follows a segment (at its declared end, or after skipped bytes).
    bool afterSegment_ = false;
    bool skipped_ = false;
    // Where the last segment's bytes begin in frame_: an end marker from there on that the
    // trailer follows ends the frame. `none` outside segments.
    std::size_t segmentStart_ = none;
    // Where the length of the last segment begins in frame_, until a marker behind the segment
    // confirms it; `none` when nothing awaits confirmation.
    std::size_t unconfirmed_ = none;
    std::size_t lengthAt_ = none;
    // Bytes taken from reads, and bytes looked at again: a stream made to prove lengths false
    // over and over must not cost more than a few times its own size.
    std::size_t taken_ = 0;
    std::size_t lookedAgain_ = 0;
    std::vector<unsigned char> frame_;
    std::vector<unsigned char> rest_;
    std::vector<unsigned char> again_;  // bytes to be looked at again, as data
    std::vector<Drop> drops_;
};
