// The pictures the converting thread stretches over the window's size, so that the render pass
// copies them 1:1 instead of stretching under textureMutex. Where none fits (the window keeps
// the picture's aspect, has just changed its size, or already has the picture's size) the pass
// stretches the slot's own texture as it always has; the pixels are the same either way.
#include "display/Displayer.h"
#include "display/nearestStretch.h"
#include "display/window/WindowFeatures.h"

namespace {
bool sameSize(SDL_Texture* texture, SDL_Point size) {
    int width = 0, height = 0;
    return texture != nullptr && SDL_QueryTexture(texture, nullptr, nullptr, &width, &height) == 0 &&
           width == size.x && height == size.y;
}

PixelRows rowsOf(SDL_Surface* picture) {
    return {static_cast<std::uint8_t*>(picture->pixels), picture->w, picture->h, picture->pitch};
}
}  // namespace

int Displayer::stretchForWindow() {
    // Only this thread moves the index, so it may read it without the lock.
    const int target = (currentTextureIndex + 1) % 3;
    const bool fillsWindow = features == nullptr || features->fillsWindow();
    int chosen = -1;
    PixelRows into;
    {
        std::lock_guard<std::mutex> lock(textureMutex);
        for (WindowSizedPicture& stretched : windowSized) {
            if (stretched.slot == target) {
                stretched.slot = -1;  // that slot's picture is about to change
            }
        }
        const SDL_Point size = outputSize;
        if (!fillsWindow || size.x <= 0 || size.y <= 0 || (surface->w == size.x && surface->h == size.y) ||
            surface->format->format != SDL_PIXELFORMAT_RGB888) {
            return -1;
        }
        chosen = windowSized[0].slot == currentTextureIndex ? 1 : 0;
        WindowSizedPicture& stretched = windowSized[static_cast<std::size_t>(chosen)];
        stretched.slot = -1;
        if (!sameSize(stretched.texture.get(), size)) {
            stretched.texture.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                                      SDL_TEXTUREACCESS_STREAMING, size.x, size.y));
        }
        void* pixels = nullptr;
        if (stretched.texture == nullptr ||
            SDL_LockTexture(stretched.texture.get(), nullptr, &pixels, &into.pitch) != 0) {
            return -1;  // the pass stretches the slot's own texture instead
        }
        into.first = static_cast<std::uint8_t*>(pixels);
        into.width = size.x;
        into.height = size.y;
    }
    stretchNearest(rowsOf(surface), into);
    return chosen;
}

SDL_Texture* Displayer::windowSizedPicture(SDL_Texture* picture) {
    if (picture == nullptr || picture != textureSlots[currentTextureIndex] ||
        (features != nullptr && !features->fillsWindow())) {
        return picture;
    }
    for (WindowSizedPicture& stretched : windowSized) {
        if (stretched.slot == currentTextureIndex && sameSize(stretched.texture.get(), outputSize)) {
            return stretched.texture.get();
        }
    }
    return picture;
}
