/*
 * Builds byte sequences shaped like camera output, from single frames and trailers to a JPEG with
 * another inside.
 */
#include "testStream.h"

#include <random>

Bytes sampleFrame(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    Bytes frame{0xFF, 0xD8};
    // Keeps two bytes free for the end marker.
    while (frame.size() + 2 < size) {
        unsigned char byte = static_cast<unsigned char>(random());
        frame.push_back(byte);
        if (byte == 0xFF && frame.size() + 2 < size) {
            frame.push_back(0x00);
        } else if (byte == 0xFF) {
            // No room is left for the 00 that must follow an FF, so the byte is replaced: at size
            // 5 the one body byte FF becomes 7F.
            frame.back() = 0x7F;
        }
    }
    frame.push_back(0xFF);
    frame.push_back(0xD9);
    return frame;
}

Bytes trailer(int distance, int records) {
    Bytes bytes;
    for (int i = 0; i < records; ++i) {
        // High byte first: a distance of 300 gives FF 69 01 2C.
        bytes.insert(bytes.end(), {0xFF, 0x69, static_cast<unsigned char>(distance >> 8),
                                   static_cast<unsigned char>(distance & 0xFF)});
    }
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> pieces) {
    Bytes all;
    for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    return all;
}

Bytes withThumbnail(const Bytes& picture, const Bytes& thumbnail, int lengthOff) {
    const Bytes exif{'E', 'x', 'i', 'f', 0, 0};
    // The length counts its own two bytes but not the marker: a thumbnail of 100 bytes gives 2 + 6
    // + 100 = 108, stored as 00 6C.
    std::size_t length =
        static_cast<std::size_t>(static_cast<int>(2 + exif.size() + thumbnail.size()) + lengthOff);
    Bytes app1{0xFF, 0xE1, static_cast<unsigned char>(length >> 8),
               static_cast<unsigned char>(length & 0xFF)};
    return concat({{0xFF, 0xD8}, app1, exif, thumbnail, Bytes(picture.begin() + 2, picture.end())});
}
