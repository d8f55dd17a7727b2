#include "hostileStream.h"

#include <cstring>

const char* fateName(Fate fate) {
    switch (fate) {
        case Fate::saved:
            return "after a whole frame, or garbage without FF D8";
        case Fate::startUp:
            return "first frame, assembled at start-up without saving";
        case Fate::inFlightAtUnplug:
            return "in flight when the head was unplugged";
        case Fate::afterGarbage:
            return "after garbage holding FF D8";
        case Fate::afterTruncated:
            return "after a frame cut short";
        case Fate::tiny:
            return "tiny, 7 to 66 bytes";
        case Fate::afterTiny:
            return "after a tiny frame";
    }
    return "?";
}

bool mustBeSaved(Fate fate) { return fate != Fate::startUp && fate != Fate::inFlightAtUnplug; }

int HostileStream::nextDistance() {
    do {
        distance_ = distance_ % 0xFEFE + 1;
    } while ((distance_ >> 8) == 0xFF || (distance_ & 0xFF) == 0xFF);
    return distance_;
}

// FF D8, a body in which every FF is followed by 00 as in entropy-coded data, FF D9. The frame
// number at the front of the body makes each frame's bytes unique.
Bytes HostileStream::frameBody(std::size_t minSize, std::size_t maxSize) {
    std::size_t size = std::uniform_int_distribution<std::size_t>(minSize, maxSize)(random_);
    Bytes frame{0xFF, 0xD8, 0x00};
    unsigned number = ++frameNumber_;
    for (int i = 0; i < 4; ++i) {
        frame.push_back(static_cast<unsigned char>(number >> (8 * i)) & 0x7F);
    }
    while (frame.size() + 2 < size) {
        auto byte = static_cast<unsigned char>(random_());
        frame.push_back(byte);
        if (byte == 0xFF) {
            frame.push_back(0x00);
        }
    }
    frame.push_back(0xFF);
    frame.push_back(0xD9);
    return frame;
}

SentFrame HostileStream::intactFrame() {
    SentFrame frame;
    frame.bytes = frameBody(67, 30000);
    frame.distance = nextDistance();
    return frame;
}

SentFrame HostileStream::tinyFrame() {
    SentFrame frame;
    frame.bytes = frameBody(7, 66);
    frame.distance = nextDistance();
    frame.fate = Fate::tiny;
    return frame;
}

// Bytes of the body overwritten with values that make no marker: never FF, and never behind FF.
SentFrame HostileStream::corruptedFrame() {
    SentFrame frame = intactFrame();
    frame.corrupted = true;
    Bytes& bytes = frame.bytes;
    std::uniform_int_distribution<std::size_t> where(8, bytes.size() - 3);
    for (int i = 0; i < 16; ++i) {
        std::size_t at = where(random_);
        if (bytes[at - 1] != 0xFF && bytes[at] != 0xFF) {
            bytes[at] = static_cast<unsigned char>(random_() % 0xFF);
        }
    }
    return frame;
}

Bytes HostileStream::truncatedFrame() {
    Bytes frame = frameBody(67, 30000);
    std::size_t keep = std::uniform_int_distribution<std::size_t>(2, frame.size() - 3)(random_);
    frame.resize(keep);
    return frame;
}

Bytes HostileStream::garbage(bool& holdsStart) {
    std::size_t size = std::uniform_int_distribution<std::size_t>(1, 3000)(random_);
    Bytes bytes(size);
    for (auto& byte : bytes) {
        // Plenty of FF, so that markers of every kind turn up.
        byte = random_() % 8 == 0 ? 0xFF : static_cast<unsigned char>(random_());
    }
    // Most garbage is left with stray end markers only, which a viewer seeking a frame must
    // pass over; the rest keeps its start markers, which open a frame that the next frame's
    // start marker must end.
    bool keepStarts = random_() % 5 == 0;
    holdsStart = false;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xD8) {
            if (keepStarts) {
                holdsStart = true;
            } else {
                bytes[i + 1] = 0xD9;
            }
        }
    }
    return bytes;
}

Bytes HostileStream::endlessFrame(std::size_t size) {
    Bytes bytes{0xFF, 0xD8};
    bytes.resize(size + 2);
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        bytes[i] = static_cast<unsigned char>(random_() % 0xFF);
    }
    return bytes;
}

Bytes HostileStream::trailer(int distance, int records) {
    Bytes bytes;
    for (int i = 0; i < records; ++i) {
        bytes.insert(bytes.end(), {0xFF, 0x69, static_cast<unsigned char>(distance >> 8),
                                   static_cast<unsigned char>(distance & 0xFF)});
    }
    return bytes;
}

int HostileStream::recordCount() { return 2 + static_cast<int>(random_() % 19); }

std::size_t HostileStream::chunkSize() {
    unsigned kind = random_() % 10;
    if (kind < 4) return 1 + random_() % 8;
    if (kind < 8) return 1 + random_() % 64;
    return 1 + random_() % 4096;
}
