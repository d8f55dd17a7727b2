#pragma once

#include <cstddef>

#include "frames/Bytes.h"

// Pieces of the head's stream that a test writes into its pty head, or expects the viewer to
// keep.

// A JPEG-shaped frame of `size` bytes (at least 4): FF D8, a body in which every FF is
// followed by 00 as in entropy-coded data, FF D9. The same seed gives the same frame.
Bytes sampleFrame(std::size_t size, unsigned seed);

// The head's trailer: `records` distance records FF 69 H L.
Bytes trailer(int distance, int records = 20);

// `picture` (a JPEG) with an APP1 segment after its start marker that holds `thumbnail`, whole
// with its own start and end markers, as a camera's EXIF block does. `lengthOff` is added to the
// segment's declared length: a camera that gets it wrong by a few bytes.
Bytes withThumbnail(const Bytes& picture, const Bytes& thumbnail, int lengthOff = 0);

// Concatenates pieces of a stream.
Bytes concat(std::initializer_list<Bytes> pieces);
