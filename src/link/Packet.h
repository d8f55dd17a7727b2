#pragma once

#include <array>
#include <cstddef>

// The unit of every read of the image stream. The head's USB endpoint hands over at most
// 64 bytes at a time, so one read never asks for more.
inline constexpr std::size_t packetSize = 64;
using Packet = std::array<unsigned char, packetSize>;
