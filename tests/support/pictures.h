#pragma once

// Decoded pictures and the JPEG frames they come from, for the display's tests: the fixtures
// made with ffmpeg, ImageMagick and jpegtran, frames damaged on purpose, and the comparison of
// two pictures.
#include <SDL.h>

#include <cstddef>

#include "frames/Bytes.h"

// The bytes of tests/display/jpegs/NAME.
Bytes jpegFixture(const char* name);

// `frame` cut to its first `size` bytes.
Bytes cut(Bytes frame, std::size_t size);
// `frame` with the byte at `at` changed.
Bytes flipped(Bytes frame, std::size_t at);

// The pixels of two 32-bit pictures whose colour channels differ (the fourth byte of RGB888 is
// padding, never shown); -1 when their sizes or formats differ.
long differentPixels(const SDL_Surface& a, const SDL_Surface& b);
