#pragma once

#include <cstddef>

#include "headsim/headLine.h"
#include "headsim/simulatedStream.h"

// Writes bytes[offset...] to the line in writes of at most `chunk` bytes, moving `offset` on
// as the line takes them. A write may take fewer bytes than offered or be interrupted; both
// continue where they stopped. Gives ready once everything is written, or why it stopped
// early, with `offset` at the first byte not written.
HeadLine::Wait writeBytes(HeadLine& line, const Bytes& bytes, std::size_t& offset, std::size_t chunk);
