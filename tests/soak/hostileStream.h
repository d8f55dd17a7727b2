#pragma once

#include <cstddef>
#include <random>
#include <string>

#include "frames/Bytes.h"

// What became of a frame that the soak's head sent, as far as the viewer's design decides it.
enum class Fate {
    saved,             // must be saved byte-exact under its distance
    startUp,           // the first frame: assembled at start-up, which never saves
    inFlightAtUnplug,  // only its first part was sent when the head went away
    afterGarbage,      // followed garbage holding FF D8, which opened a frame that took it in
    afterTruncated,    // followed a frame cut short, whose collection ran on into it
    tiny,              // under 67 bytes: may lie whole in the read that holds its start marker,
                       // which is not searched for the end marker
    afterTiny,         // followed a tiny frame, whose collection may have run on into it
};

const char* fateName(Fate fate);

struct SentFrame {
    Bytes bytes;
    int distance = 0;
    Fate fate = Fate::saved;
    bool corrupted = false;  // body bytes changed, markers kept: still a frame to save
};

// Makes the pieces of a hostile stream. Every frame is unique in content and carries a distance
// distinct from the frame before it; no distance byte is FF, so a trailer holds no marker.
class HostileStream {
public:
    explicit HostileStream(unsigned seed) : random_(seed) {}

    // At least 67 bytes: no 64-byte read that holds its start marker can hold its end marker.
    SentFrame intactFrame();
    // 7 to 66 bytes.
    SentFrame tinyFrame();
    SentFrame corruptedFrame();
    // A frame that stops before its end marker.
    Bytes truncatedFrame();
    // Random bytes; `holdsStart` tells whether FF D8 occurs in them.
    Bytes garbage(bool& holdsStart);
    // A start marker and `size` bytes with no FF at all, so neither an end marker nor a start
    // marker: the viewer must drop it once it passes its bound and then find the next frame.
    Bytes endlessFrame(std::size_t size);
    // 20 records of the distance: more than the 63 bytes the viewer drops behind an end marker.
    static Bytes trailer(int distance);

    // Sizes of the writes: mostly 1 to 64 bytes, some up to 4 KiB.
    std::size_t chunkSize();
    std::mt19937& random() { return random_; }

private:
    int nextDistance();
    Bytes frameBody(std::size_t minSize, std::size_t maxSize);

    std::mt19937 random_;
    unsigned frameNumber_ = 0;
    int distance_ = 0;
};
