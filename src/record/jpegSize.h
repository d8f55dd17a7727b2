#pragma once

#include <optional>
#include <vector>

struct JpegSize {
    int width = 0;
    int height = 0;
};

// The picture's size from the first start-of-frame segment (any of SOF0 to SOF15 but DHT, JPG
// and DAC), read from the markers alone: a recording's video track states its size, and the
// frames are never decoded on the way there. Nothing when the bytes hold no such segment
// before the picture data begins.
std::optional<JpegSize> jpegSize(const std::vector<unsigned char>& jpeg);
