#include <SDL_image.h>

#include <iostream>

#include "display/Displayer.h"
#include "display/latencyProbe.h"
#include "display/pictureSize.h"
#include "display/rawDump.h"
#include "display/window/WindowFeatures.h"

int Displayer::imageFromVector(std::vector<unsigned char>* frame, bool printRaw) {
    if (printRaw) {
        rawDump(std::cout, *frame);
    }
    // Over the caller's own bytes: a copy per frame would double the memory traffic for
    // nothing. SDL gives no stream for an empty frame; createImageSurface then reports it the
    // way it reports any frame that does not decode, so there is one message for both.
    frameStream = SDL_RWFromMem(frame->data(), static_cast<int>(frame->size()));
    return 0;
}

namespace {
// The stream is always imageFromVector's stream over the frame's bytes in memory.
bool pictureTooLarge(SDL_RWops* stream) {
    if (stream->type != SDL_RWOPS_MEMORY && stream->type != SDL_RWOPS_MEMORY_RO) {
        return false;
    }
    const unsigned char* bytes = stream->hidden.mem.base;
    long pixels = jpegPicturePixels(bytes, static_cast<std::size_t>(stream->hidden.mem.stop - bytes));
    if (pixels > maxPicturePixels) {
        SDL_SetError("the frame's picture of %ld pixels is over the %ld the display decodes", pixels,
                     maxPicturePixels);
        return true;
    }
    return false;
}

// SDL_image hands back 24-bit pictures. Made into a texture as they are, each one would be
// converted pixel by pixel inside textureFromSurface, while textureMutex holds up the render
// loop; converted here, on the decoding thread, the texture takes the pixels as they come. The
// format without alpha is also the one the renderer stretches without blending.
SDL_Surface* inTextureFormat(SDL_Surface* decoded) {
    if (decoded == nullptr || decoded->format->format == SDL_PIXELFORMAT_RGB888) {
        return decoded;
    }
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB888, 0);
    if (converted == nullptr) {
        return decoded;  // the texture creation converts it instead
    }
    SDL_FreeSurface(decoded);
    return converted;
}
}  // namespace

int Displayer::createImageSurface() {
    // Only the JPEG decoder sees the head's bytes. The loader that guesses the format would hand
    // a frame whose markers hide other content, an SVG text say, to that format's decoder, and
    // the SVG one keeps some memory of every such frame.
    surface = nullptr;
    if (frameStream != nullptr && !pictureTooLarge(frameStream)) {
        surface = inTextureFormat(IMG_LoadJPG_RW(frameStream));
    }
    if (frameStream != nullptr) {
        SDL_RWclose(frameStream);
    }
    frameStream = nullptr;
    if (surface == nullptr) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to load image: %s", SDL_GetError());
        return 1;
    }
    return 0;
}

int Displayer::vectorToTexture(std::vector<unsigned char>* frame, bool printRaw) {
    // Without a renderer there is no window to show the frame in (the viewer runs without a
    // display): only the raw dump is left to do, and decoding would be wasted.
    if (renderer == nullptr) {
        if (printRaw) {
            rawDump(std::cout, *frame);
        }
        return 0;
    }
    probeFrameStage("decoding", conversionsMade.load() + 1);
    if (features != nullptr) {
        features->frameArriving(*frame, handedOver);
    }
    imageFromVector(frame, printRaw);
    createImageSurface();
    probeFrameStage("decoded", conversionsMade.load() + 1);
    // Also after a failed decode, which then leaves the slots and the picture on show alone.
    textureFromSurface();
    return 0;
}
