// The pass's stretch of the picture over the window. SDL's software renderer stretches a
// texture pixel by pixel; the head's 640x480 frames in the 1920x1080 window are three times as
// wide, so most window rows repeat the one above and each picture pixel is written three times
// over: done here, the stretch is mostly row copies, and the pixels are the very ones SDL gives
// (nearestStretch samples as it does). The texture stays the slot's picture and is what the
// pass copies wherever this does not apply.
#include "display/Displayer.h"
#include "display/nearestStretch.h"
#include "display/window/WindowFeatures.h"

namespace {
PixelRows rowsOf(SDL_Surface* picture) {
    return {static_cast<std::uint8_t*>(picture->pixels), picture->w, picture->h, picture->pitch};
}
}  // namespace

bool Displayer::stretchIntoWindow(SDL_Texture* picture) {
    if (!drawsIntoWindowSurface || picture != textureSlots[currentTextureIndex] ||
        (features != nullptr && !features->fillsWindow())) {
        return false;
    }
    SDL_Surface* decoded = slotPictures[currentTextureIndex].get();
    int width = 0, height = 0, outputWidth = 0, outputHeight = 0;
    if (decoded == nullptr || decoded->format->format != SDL_PIXELFORMAT_RGB888 ||
        SDL_QueryTexture(picture, nullptr, nullptr, &width, &height) != 0 || width != decoded->w ||
        height != decoded->h) {
        return false;
    }
    // The renderer draws into this same surface; after a resize it is made anew, and both sizes
    // agree again once the renderer has taken the new one.
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (target == nullptr || target->format->format != SDL_PIXELFORMAT_RGB888 ||
        SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0 || outputWidth != target->w ||
        outputHeight != target->h || SDL_MUSTLOCK(target)) {
        return false;
    }
    // Whatever the renderer has queued lands first; what it draws next (the overlay) lands on top.
    SDL_RenderFlush(renderer);
    stretchNearest(rowsOf(decoded), rowsOf(target));
    return true;
}
