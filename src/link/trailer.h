#pragma once

#include <array>
#include <cstddef>

// After each frame the head sends its distance as a run of 4-byte records FF 69 H L, distance
// H * 256 + L in millimetres. The receiver looks at them through one read of up to 12 bytes.
inline constexpr std::size_t trailerWindowSize = 12;
using TrailerWindow = std::array<unsigned char, trailerWindowSize>;

// The distance of the last record in the window that the FF 69 of a further record follows,
// or `previous` when no record is followed so. A record with nothing behind it may have been
// cut short by the read, so it is never taken.
int distanceFromWindow(const TrailerWindow& window, int previous);

// The same, also telling whether a record was accepted (the distance is the window's own) or
// `previous` was held.
int distanceFromWindow(const TrailerWindow& window, int previous, bool& accepted);
