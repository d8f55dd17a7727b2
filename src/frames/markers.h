#pragma once

#include <cstddef>

// The head frames every JPEG image by its start marker FF D8 and its end marker FF D9.
inline constexpr unsigned char markerLead = 0xFF;
inline constexpr unsigned char startMarkerSecond = 0xD8;
inline constexpr unsigned char endMarkerSecond = 0xD9;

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
