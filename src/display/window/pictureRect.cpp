#include "display/window/pictureRect.h"

SDL_Rect letterboxRect(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight) {
    if (outputWidth <= 0 || outputHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) {
        return {0, 0, outputWidth, outputHeight};
    }
    // Compared crosswise in 64 bits, so that no rounding picks the wrong side for the bars.
    const long long wide = static_cast<long long>(outputWidth) * pictureHeight;
    const long long tall = static_cast<long long>(outputHeight) * pictureWidth;
    int width = outputWidth;
    int height = outputHeight;
    if (wide > tall) {  // the output is wider than the picture: bars left and right
        width = static_cast<int>((tall + pictureHeight / 2) / pictureHeight);
    } else if (wide < tall) {  // taller: bars above and below
        height = static_cast<int>((wide + pictureWidth / 2) / pictureWidth);
    }
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}
