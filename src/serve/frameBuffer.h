#pragma once

#include "link/FrameFeed.h"

struct evbuffer;

// Adds a frame's JPEG bytes to a libevent buffer without copying them: the buffer holds a share
// of the bytes until it has sent them.
void addFrameBytes(evbuffer* buffer, const FedFrame& frame);
