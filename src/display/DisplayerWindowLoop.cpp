// The main thread's event and render loop: it sleeps until an event or a wake comes (on X in
// poll, beside the X connection; elsewhere in SDL's event wait) and draws only when a conversion
// has made a new slot current, when the window needs its picture again, or once more for the
// close.
#include "display/Displayer.h"
#include "display/latencyProbe.h"
#include "display/window/WindowFeatures.h"
#include "os/StopSignal.h"

namespace {
// A stop may also come from a signal or another thread, without an event; the wait looks at the
// stop this often. Ten wakings a second cost next to nothing.
constexpr int quitCheckMilliseconds = 100;

bool needsRedraw(const SDL_WindowEvent& window) {
    switch (window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            return true;
        default:
            return false;
    }
}
}  // namespace

bool Displayer::dispatchEvent(const SDL_Event& event, std::atomic<bool>* quit) {
    if (event.type == SDL_QUIT) {
        // The run's one stop, when there is one: its request sets the flag and wakes every other
        // wait. Without one (the benches' flip, display tests) the close ends this loop alone.
        if (stopSignal != nullptr) {
            stopSignal->request();
        } else {
            *quit = true;
        }
        return true;  // the pass in which the close arrives still draws
    }
    if (newPictureEvent != 0 && event.type == newPictureEvent) {
        // Cleared before the pass reads the current slot: a conversion from now on pushes
        // another event, so no picture is left undrawn.
        newPicturePending = false;
        return true;
    }
    if (features != nullptr && features->handleEvent(event)) {
        return true;
    }
    if (event.type == SDL_WINDOWEVENT) {
        return needsRedraw(event.window);
    }
    return false;
}

bool Displayer::drainEvents(std::atomic<bool>* quit) {
    bool redraw = false;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        redraw = dispatchEvent(event, quit) || redraw;
    }
    return redraw;
}

void Displayer::renderPass() {
    std::lock_guard<std::mutex> lock(textureMutex);
    probePassBegins();
    const unsigned shown = conversionsMade.load();
    const bool firstShowing = shown != presentedConversions;
    presentedConversions = shown;
    SDL_Texture* texture = textureSlots[currentTextureIndex];
    if (features != nullptr) {
        texture = features->pictureToShow(texture);
    }
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    if (texture != nullptr) {
        SDL_GetTextureBlendMode(texture, &blend);
    }
    // An opaque texture stretched over the whole window sets every pixel the clear would: a
    // clear under it costs a full-window fill per pass for nothing.
    if (blend != SDL_BLENDMODE_NONE || (features != nullptr && !features->fillsWindow())) {
        SDL_RenderClear(renderer);
    }
    if (texture != nullptr && !stretchIntoWindow(texture)) {
        SDL_RenderCopy(renderer, texture, nullptr,
                       features != nullptr ? features->pictureRect(renderer, texture) : nullptr);
    }
    if (features != nullptr) {
        features->drawOverlay(renderer);
    }
    SDL_RenderPresent(renderer);
    probePresented(shown, firstShowing);
}

bool Displayer::waitForEvents(std::atomic<bool>* quit) {
    if (loopWake != nullptr) {
        // The stop's descriptor too, so that a stop ends the wait at once.
        loopWake->wait(stopSignal != nullptr ? stopSignal->fd() : -1, quitCheckMilliseconds);
        return false;  // the drain that follows takes what woke it
    }
    SDL_Event event;
    return SDL_WaitEventTimeout(&event, quitCheckMilliseconds) == 1 && dispatchEvent(event, quit);
}

int Displayer::windowLoop(std::atomic<bool>* quit) {
    auto ending = [&] { return *quit || (stopSignal != nullptr && stopSignal->check()); };
    if (ending()) {
        return 0;
    }
    // Nothing has been presented yet: one less than any count of conversions.
    presentedConversions = conversionsMade.load() - 1;
    // The picture current at entry has not been drawn in the window yet.
    bool redraw = true;
    for (;;) {
        if (!redraw) {
            redraw = waitForEvents(quit);
        }
        redraw = drainEvents(quit) || redraw;
        const bool last = ending();
        if (redraw || last) {
            renderPass();
            redraw = false;
        }
        if (last) {
            return 0;
        }
    }
}
