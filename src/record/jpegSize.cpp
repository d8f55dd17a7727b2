/*
 * Walks the marker segments of a JPEG from its start, stepping over each by its stated length,
 * until one that gives the picture's size; bytes that break the chain end the walk with nothing.
 */
#include "record/jpegSize.h"

#include <cstddef>

namespace {
bool isStartOfFrame(unsigned char marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

int bigEndian16(const std::vector<unsigned char>& bytes, std::size_t at) {
    return bytes[at] << 8 | bytes[at + 1];
}
}  // namespace

std::optional<JpegSize> jpegSize(const std::vector<unsigned char>& jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
    std::size_t at = 2;
    // A marker and its length take four bytes, so the reads below stay inside the data; a length
    // pointing past the end ends the loop.
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return std::nullopt;
        unsigned char marker = jpeg[at + 1];
        // Fill bytes before a marker, and the markers that have no length.
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return std::nullopt;
        std::size_t length = static_cast<std::size_t>(bigEndian16(jpeg, at + 2));
        if (isStartOfFrame(marker)) {
            // Length, precision, then the height and the width.
            if (length < 7 || at + 9 > jpeg.size()) return std::nullopt;
            JpegSize size{bigEndian16(jpeg, at + 7), bigEndian16(jpeg, at + 5)};
            if (size.width == 0 || size.height == 0) return std::nullopt;
            return size;
        }
        if (length < 2) return std::nullopt;
        // The length counts its own two bytes but not the marker's: a segment at 2 with length 16
        // puts the next marker at 20.
        at += 2 + length;
    }
    return std::nullopt;
}
