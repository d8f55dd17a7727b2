#pragma once

#include "frames/Bytes.h"
#include "headsim/headLine.h"

// A frame written as a real head's line delivers it: `chunk` bytes at a time, each write due at
// a fixed point of one absolute schedule (the frame's first write plus the bytes before it at
// `bytesPerMs`). A write that comes late, as on a loaded machine, moves no later write: the
// line catches up, as a USB host does with the packets its device queued.
HeadLine::Wait writePaced(HeadLine& line, const Bytes& bytes, std::size_t chunk, double bytesPerMs);

// Sleeps that end when they are due, not up to the kernel's default slack (50 us) later: a
// 64-byte packet is due every 64 us.
void keepTimersExact();
