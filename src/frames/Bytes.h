#pragma once

#include <vector>

// A run of the head's bytes: a frame, a trailer, a stretch of the stream.
using Bytes = std::vector<unsigned char>;
