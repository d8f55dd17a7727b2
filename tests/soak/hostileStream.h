#pragma once

#include <cstddef>
#include <random>
#include <string>

#include "frames/Bytes.h"

// What the soak's head did around a frame, and so what must become of it. Every frame that the
// stream carried whole must be saved byte-exact under its distance; only the first frame and one
// cut off by an unplug are not.
enum class Fate {
    saved,             // must be saved byte-exact under its distance
    startUp,           // the first frame: assembled at start-up, which never saves
    inFlightAtUnplug,  // only its first part was sent when the head went away
    afterGarbage,      // must be saved: followed garbage holding FF D8
    afterTruncated,    // must be saved: followed a frame cut short
    tiny,              // must be saved: 7 to 66 bytes, may begin and end within one read
    afterTiny,         // must be saved: followed a tiny frame
};

const char* fateName(Fate fate);
// False only for the frames that no receiver can save.
bool mustBeSaved(Fate fate);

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

    // 67 bytes and more.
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
    // `records` records of the distance; the head may send as few as 2.
    static Bytes trailer(int distance, int records);
    // 2 to 20 records.
    int recordCount();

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
