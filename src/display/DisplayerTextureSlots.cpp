// The conversion's last step: the decoded picture becomes the newest of the three texture slots.
#include "display/Displayer.h"
#include "display/latencyProbe.h"
#include "display/slotTextures.h"
#include "display/window/WindowFeatures.h"

namespace {
// A texture of the picture's size and format takes the new pixels in place: a new one would be
// allocated and cleared before the same copy, for every frame.
bool updatesInPlace(SDL_Texture* texture, SDL_Surface* picture) {
    Uint32 format = 0;
    int width = 0, height = 0;
    return texture != nullptr && SDL_QueryTexture(texture, &format, nullptr, &width, &height) == 0 &&
           format == picture->format->format && width == picture->w && height == picture->h &&
           SDL_UpdateTexture(texture, nullptr, picture->pixels, picture->pitch) == 0;
}
}  // namespace

// The slot's texture gives way to `made`, which is null when SDL could not make it.
void Displayer::replaceSlotTexture(int target, SDL_Texture* made) {
    if (made == nullptr) {
        // SDL keeps its last error per thread, so the reason is this failure's own.
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to create texture: %s", SDL_GetError());
    }
    if (textureSlots[target] != nullptr) {
        SDL_DestroyTexture(textureSlots[target]);
    }
    textureSlots[target] = made;
}

void Displayer::placeInSlot(int target) {
    if (!updatesInPlace(textureSlots[target], surface)) {
        replaceSlotTexture(target, SDL_CreateTextureFromSurface(renderer, surface));
    }
    // The picture that leaves the slot is on show no more: the next frame is decoded into it.
    keptPicture = std::move(slotPictures[target]);
    slotPictures[target].reset(surface);
}

// The software renderer's slots are streaming textures, and each frame is decoded straight
// into the memory of the slot it takes next, one that is not on show.
void Displayer::placeInSlotMemory(int target) {
    SurfacePtr picture(surface);
    if (!isPictureOf(picture.get(), textureSlots[target])) {
        if (!updatesInPlace(textureSlots[target], picture.get())) {
            replaceSlotTexture(target, streamingTextureOf(renderer, picture.get()));
        }
        picture = pictureOver(textureSlots[target]);
    }
    const int next = (target + 1) % 3;
    if (picture != nullptr) {
        fitSlotTo(next, *picture);
    }
    slotPictures[target] = std::move(picture);
    keptPicture = pictureOver(textureSlots[next]);
    aheadDecoder.decodeInto(pictureOver(textureSlots[next]));
}

// A stream whose frames change size would otherwise decode its next frame into a picture of its
// own and copy it into a new texture: the slot's old texture, the decode's picture and the new
// texture all live at once, and the freed picture stays in the converting thread's heap. Made
// now, the texture takes that frame's rows directly. Only a slot that holds a texture already
// is resized: the slots still fill one by one at start-up.
void Displayer::fitSlotTo(int slot, const SDL_Surface& picture) {
    SDL_Texture* held = textureSlots[slot];
    if (held == nullptr || takesPictureOfSize(held, picture.w, picture.h)) {
        return;
    }
    SDL_Texture* made = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                          picture.w, picture.h);
    if (made == nullptr) {
        return;  // the frame is then placed as before, into a texture made for it
    }
    // The slot is not on show, and its old picture goes with its texture.
    slotPictures[slot].reset();
    SDL_DestroyTexture(held);
    textureSlots[slot] = made;
}

int Displayer::textureFromSurface() {
    // A frame that did not decode has been reported already; the picture on show stays.
    if (surface == nullptr) {
        return 1;
    }
    {
        std::lock_guard<std::mutex> lock(textureMutex);
        probeFrameStage("locked", conversionsMade.load() + 1);

        int target = (currentTextureIndex + 1) % 3;
        if (drawsIntoWindowSurface) {
            placeInSlotMemory(target);
        } else {
            placeInSlot(target);
        }
        currentTextureIndex = target;
        if (features != nullptr) {
            features->slotBecameCurrent(target);
        }
        probeTextureCurrent(conversionsMade.fetch_add(1) + 1);
    }
    surface = nullptr;  // kept by its slot now
    announceNewPicture();

    // The slots are read without the lock: only the converting thread writes them. Until the
    // third conversion some are still empty, which is no failure of this one; a failed creation
    // has left its own slot empty.
    for (SDL_Texture* slot : textureSlots) {
        if (slot == nullptr) {
            return 1;
        }
    }
    return 0;
}
