#include "display/Displayer.h"

#include <chrono>
#include <thread>

#include "display/latencyProbe.h"
#include "display/window/WindowFeatures.h"

int Displayer::createWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to initialize SDL: %s", SDL_GetError());
        return 1;
    }
    window = SDL_CreateWindow("Profilometer View", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              1920, 1080, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to create window: %s", SDL_GetError());
        return 1;
    }
    return 0;
}

int Displayer::renderWindow() {
    // Textures are created on the worker thread and drawn on the main thread. A GL-based
    // renderer binds its context to the thread that created it, so uploads from the worker
    // would stall or fail; the software renderer has no such tie.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // The software renderer draws into the window's own framebuffer. Left to itself, SDL would
    // first open a hidden GL test window to decide whether a GL texture could back that
    // framebuffer instead, loading the GL driver and its threads for nothing.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, 0);
    if (renderer == nullptr) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to create renderer: %s", SDL_GetError());
        return 1;
    }
    return 0;
}

int Displayer::textureFromSurface() {
    {
        conversionsWaiting.fetch_add(1);
        std::lock_guard<std::mutex> lock(textureMutex);
        conversionsWaiting.fetch_sub(1);
        probeFrameStage("locked", conversionsMade.load() + 1);

        int target = (currentTextureIndex + 1) % 3;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        if (textureSlots[target] != nullptr) {
            SDL_DestroyTexture(textureSlots[target]);
        }
        textureSlots[target] = texture;
        currentTextureIndex = target;
        if (features != nullptr) {
            features->slotBecameCurrent(target);
        }
        probeTextureCurrent(conversionsMade.fetch_add(1) + 1);
    }
    SDL_FreeSurface(surface);
    surface = nullptr;

    // An empty slot only shows as the cleared window until a later frame fills it, so a
    // failed conversion is reported and the stream of frames goes on. The slots are read
    // without the lock: only the converting thread writes them.
    for (SDL_Texture* slot : textureSlots) {
        if (slot == nullptr) {
            SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to create texture: %s",
                         SDL_GetError());
            return 1;
        }
    }
    return 0;
}

// A mutex is not fair: it goes to whichever thread asks first, and this loop asks again straight
// after every present. Without stepping aside, a conversion waiting on the worker could lose
// that race pass after pass. The wait lasts only until the conversion has woken and taken the
// lock; the loop's next lock then waits for that one upload.
//
// The loop also steps aside while a frame is being decoded, once the picture on show has been
// presented: another pass would show nothing new, and a pass still running when the frame's
// texture is ready holds that frame off the screen for up to a whole pass. A picture not yet
// presented is always presented first, so conversions that follow one another without a pause
// are each shown.
//
// The deadline only keeps the window alive should a frame take long to decode or a waiting
// thread never reach the lock.
void Displayer::letWaitingConversionIn(unsigned presentedConversions) {
    auto mustWait = [&] {
        return conversionsWaiting.load() > 0 ||
               (framesOnTheirWay.load() > 0 && conversionsMade.load() == presentedConversions);
    };
    if (!mustWait()) {
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (mustWait() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
}

int Displayer::windowLoop(std::atomic<bool>* quit) {
    if (*quit) {
        return 0;
    }
    // Nothing has been presented yet: one less than any count of conversions.
    unsigned presentedConversions = conversionsMade.load() - 1;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) {
                *quit = true;
            }
            if (features != nullptr) {
                features->handleEvent(event);
            }
        }

        letWaitingConversionIn(presentedConversions);
        {
            std::lock_guard<std::mutex> lock(textureMutex);
            probePassBegins();
            const unsigned shown = conversionsMade.load();
            const bool firstShowing = shown != presentedConversions;
            presentedConversions = shown;
            SDL_RenderClear(renderer);
            if (features != nullptr) {
                features->drawPicture(renderer, textureSlots[currentTextureIndex]);
                features->drawOverlay(renderer);
            } else if (SDL_Texture* texture = textureSlots[currentTextureIndex]) {
                SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            }
            SDL_RenderPresent(renderer);
            probePresented(shown, firstShowing);
        }

        if (*quit) {
            return 0;
        }
    }
}

int Displayer::windowDestroy() {
    for (SDL_Texture*& slot : textureSlots) {
        SDL_DestroyTexture(slot);
        slot = nullptr;
    }
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
    return 0;
}
