#pragma once

#include <cstddef>

// The head frames every JPEG image by its start marker FF D8 and its end marker FF D9.
inline constexpr unsigned char markerLead = 0xFF;
inline constexpr unsigned char startMarkerSecond = 0xD8;
inline constexpr unsigned char endMarkerSecond = 0xD9;

// Between frames the head sends distance records FF 69 H L; H and L are a distance, whatever
// they hold, so FF D8 there (65496 mm) begins no frame.
inline constexpr unsigned char recordTag = 0x69;

struct PairMatch {
    int index;       // where `first` of the pair stands, or -1 when the bytes complete no pair
    bool straddles;  // the pair began with the last byte of the previous bytes searched
};

// Looks for the byte pair first, second in `length` bytes that follow the bytes searched last.
// `pending` is 1 when those earlier bytes ended with `first` and completed no pair, so that the
// first byte here may complete one; the search clears it and sets it again when these bytes end
// the same way. An empty range changes nothing, so a read that delivered no bytes keeps the seam.
PairMatch findPair(const unsigned char* bytes, std::size_t length, unsigned char first, unsigned char second,
                   int& pending);

// Where the stream stands in a run of distance records, for the search between frames: outside
// one (-1), where a record may begin (0), behind a record's FF (1), before its high (2) or its
// low (3) value byte. A run begins with the trailer behind a frame's end marker and lasts while
// record follows record.
inline constexpr int outsideRecords = -1;

// The search for a frame's start marker between frames. While the stream is in a run of
// records it passes over their value bytes, so FF D8 counts only where a record could begin;
// once a byte breaks the run (garbage, the next frame) it is findPair's search for FF D8.
// `pending` is as for findPair; `runPhase` is where the earlier bytes left the run, and is
// updated for the bytes searched here.
PairMatch findFrameStart(const unsigned char* bytes, std::size_t length, int& pending, int& runPhase);
