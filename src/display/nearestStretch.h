#pragma once

#include <cstdint>

// A 32-bit picture in memory; `pitch` is the distance from one row to the next in bytes.
struct PixelRows {
    std::uint8_t* first = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

// Nearest-neighbour stretch of `from` over the whole of `to`. It samples as SDL's software
// stretch does (16-bit fixed-point steps, starting half a step in), so that the result is the
// very pixels a stretched copy in the render pass gives. A row that repeats the one above it
// is copied whole, and a widening by a whole number (640 to 1920) writes each pixel that many
// times, so that most of the work is plain copying.
void stretchNearest(const PixelRows& from, const PixelRows& to);
