#include <iostream>

#include "display/Displayer.h"
#include "display/jpegDecoding.h"
#include "display/latencyProbe.h"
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

int Displayer::createImageSurface() {
    // Only the JPEG decoder sees the head's bytes. A loader that guesses the format would hand a
    // frame whose markers hide other content, an SVG text say, to that format's decoder.
    surface = nullptr;
    bool decoded = false;
    if (frameStream != nullptr && frameStream->type == SDL_RWOPS_MEMORY) {
        const unsigned char* bytes = frameStream->hidden.mem.base;
        const auto size = static_cast<std::size_t>(frameStream->hidden.mem.stop - bytes);
        decoded = aheadDecoder.finish(bytes, size, keptPicture) || decodeJpeg(bytes, size, keptPicture);
    } else {
        SDL_SetError("the frame is empty");
    }
    if (frameStream != nullptr) {
        SDL_RWclose(frameStream);
    }
    frameStream = nullptr;
    if (!decoded) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to load image: %s", SDL_GetError());
        return 1;
    }
    // Lent to textureFromSurface, which hands it back for the next frame.
    surface = keptPicture.release();
    return 0;
}

void Displayer::decodeAhead(const std::vector<unsigned char>& frameSoFar, bool whole) {
    // Without a renderer no frame is decoded at all.
    if (renderer != nullptr) {
        aheadDecoder.advance(frameSoFar.data(), frameSoFar.size(), whole);
    }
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
