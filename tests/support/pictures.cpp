/*
 * Loads JPEG fixtures, damages copies of them and counts the pixels in which two decoded pictures
 * differ.
 */
#include "pictures.h"

#include <filesystem>

#include "expected.h"

Bytes jpegFixture(const char* name) { return contentOf(std::filesystem::path(JPEG_FIXTURES) / name); }

Bytes cut(Bytes frame, std::size_t size) {
    // A size beyond the frame's end would lengthen it with zero bytes.
    frame.resize(size);
    return frame;
}

Bytes flipped(Bytes frame, std::size_t at) {
    // XOR with a nonzero value changes any byte, and doing it twice restores it. `at` must lie
    // inside the frame.
    frame[at] ^= 0x5A;
    return frame;
}

long differentPixels(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h || a.format->format != b.format->format) {
        return -1;
    }
    long different = 0;
    for (int y = 0; y < a.h; ++y) {
        const auto* p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a.pixels) + y * a.pitch);
        const auto* q = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b.pixels) + y * b.pitch);
        for (int x = 0; x < a.w; ++x) {
            different += ((p[x] ^ q[x]) & 0x00FFFFFF) != 0;
        }
    }
    return different;
}
