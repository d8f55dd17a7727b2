/*
 * Makes streaming textures and tells whether a picture can go, or already lies, in a texture's own
 * memory. The functions that examine an existing texture all go through memoryOf, which locks it
 * just long enough to learn its address and row pitch. Null pixels are their one sign of an
 * unsuitable texture.
 */
#include "display/slotTextures.h"

namespace {
struct TextureMemory {
    void* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
};

// The memory of a streaming texture in the decode's format; pixels null for any other.
TextureMemory memoryOf(SDL_Texture* texture) {
    TextureMemory memory;
    Uint32 format = 0;
    int access = 0;
    // Checked left to right: the lock comes last, so no failure leaves the texture locked.
    if (texture == nullptr ||
        SDL_QueryTexture(texture, &format, &access, &memory.width, &memory.height) != 0 ||
        format != SDL_PIXELFORMAT_RGB888 || access != SDL_TEXTUREACCESS_STREAMING ||
        SDL_LockTexture(texture, nullptr, &memory.pixels, &memory.pitch) != 0) {
        // A fresh value, because the query may already have filled in width and height.
        return {};
    }
    // Unlocking a texture of the software renderer uploads nothing: the memory is the texture.
    SDL_UnlockTexture(texture);
    return memory;
}
}  // namespace

SDL_Texture* streamingTextureOf(SDL_Renderer* renderer, SDL_Surface* picture) {
    SDL_Texture* texture = SDL_CreateTexture(renderer, picture->format->format, SDL_TEXTUREACCESS_STREAMING,
                                             picture->w, picture->h);
    if (texture != nullptr && SDL_UpdateTexture(texture, nullptr, picture->pixels, picture->pitch) != 0) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

SurfacePtr pictureOver(SDL_Texture* texture) {
    const TextureMemory memory = memoryOf(texture);
    if (memory.pixels == nullptr) {
        return nullptr;
    }
    // The surface borrows these pixels, so it must not be used after the texture is destroyed.
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormatFrom(memory.pixels, memory.width, memory.height, 32,
                                                         memory.pitch, SDL_PIXELFORMAT_RGB888));
}

bool takesPictureOfSize(SDL_Texture* texture, int width, int height) {
    const TextureMemory memory = memoryOf(texture);
    return memory.pixels != nullptr && memory.width == width && memory.height == height;
}

bool isPictureOf(const SDL_Surface* picture, SDL_Texture* texture) {
    const TextureMemory memory = memoryOf(texture);
    // The address alone is not enough: a surface over the same memory with another size or pitch
    // is refused.
    return picture != nullptr && memory.pixels != nullptr && picture->pixels == memory.pixels &&
           picture->w == memory.width && picture->h == memory.height && picture->pitch == memory.pitch;
}
