#pragma once

#include <array>
#include <cstddef>

// Reads of the stream are sized to the head's full-speed USB endpoint, which moves 64 bytes per
// transfer at most: a bigger read would bring nothing sooner, and the marker searches and the
// bench monitor are written for one transfer at a time.
inline constexpr std::size_t packetSize = 64;
using Packet = std::array<unsigned char, packetSize>;
