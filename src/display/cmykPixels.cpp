#include "display/cmykPixels.h"

#include <cstddef>
#include <cstdint>

namespace {
// A channel's light from what its ink and the black leave of it (each 0 to 255).
unsigned char lightLeft(unsigned ink, unsigned black) {
    return static_cast<unsigned char>((ink * black + 127) / 255);
}

void writePixel(unsigned char* pixel, unsigned red, unsigned green, unsigned blue) {
    const std::uint32_t word = 0xFF000000u | (red << 16) | (green << 8) | blue;
    SDL_memcpy(pixel, &word, sizeof word);
}
}  // namespace

void cmykToColours(SDL_Surface* picture, bool inverted) {
    for (int y = 0; y < picture->h; ++y) {
        auto* pixel =
            static_cast<unsigned char*>(picture->pixels) + static_cast<std::size_t>(y) * picture->pitch;
        for (int x = 0; x < picture->w; ++x, pixel += 4) {
            // What is left of the light: 255 minus an ink's amount, as inverted files store it.
            unsigned c = inverted ? pixel[0] : 255u - pixel[0];
            unsigned m = inverted ? pixel[1] : 255u - pixel[1];
            unsigned yellow = inverted ? pixel[2] : 255u - pixel[2];
            unsigned k = inverted ? pixel[3] : 255u - pixel[3];
            writePixel(pixel, lightLeft(c, k), lightLeft(m, k), lightLeft(yellow, k));
        }
    }
}
