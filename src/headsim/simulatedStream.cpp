/*
 * Builds the bytes one frame puts on the line: the JPEG followed by its distance records.
 */
#include "headsim/simulatedStream.h"

Bytes distanceRecords(int distance, int records) {
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(records) * 4);
    for (int i = 0; i < records; ++i) {
        // Two bytes hold distances from 0 to 65535: 1000 is 0x03E8 and goes out as FF 69 03 E8.
        bytes.insert(bytes.end(), {0xFF, 0x69, static_cast<unsigned char>((distance >> 8) & 0xFF),
                                   static_cast<unsigned char>(distance & 0xFF)});
    }
    return bytes;
}

Bytes frameWithTrailer(const Bytes& frame, int distance, int records) {
    Bytes bytes = frame;
    Bytes trailer = distanceRecords(distance, records);
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    return bytes;
}
