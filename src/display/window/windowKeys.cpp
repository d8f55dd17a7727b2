// The keys of the live window and the window changes that need a pass.
#include <mutex>

#include "display/Displayer.h"
#include "display/jpegDecoding.h"
#include "display/window/WindowFeatures.h"

bool WindowFeatures::handleEvent(const SDL_Event& event) {
    if (display == nullptr) {
        return false;
    }
    if (event.type == redrawEventType()) {
        // While frames come the overlay is drawn with each of them; a pass of its own is needed
        // only once they have stopped.
        return SteadyClock::now() - lastOverlayAt >= countersInterval;
    }
    if (event.type == SDL_WINDOWEVENT) {
        return event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
               event.window.event == SDL_WINDOWEVENT_EXPOSED;
    }
    if (event.type != SDL_KEYDOWN || event.key.repeat != 0) {
        return false;
    }
    switch (event.key.keysym.sym) {
        case SDLK_SPACE:
            toggleFreeze();
            return true;
        case SDLK_s:
            saveFrameOnScreen();
            return false;
        case SDLK_F11:
            toggleFullscreen();
            return true;
        case SDLK_ESCAPE:
            leaveFullscreen();
            return true;
        case SDLK_q:
            quitAsClosed();
            return false;
        default:
            return false;
    }
}

// The frozen picture is decoded again from the frame's own bytes: the slot's texture is
// replaced by the next conversions but one, and the bytes stay with the picture for S.
// The decode runs without the lock, so the worker goes on converting meanwhile.
void WindowFeatures::toggleFreeze() {
    if (frozen) {
        std::lock_guard<std::mutex> lock(display->textureMutex);
        frozen = false;
        frozenTexture.reset();
        return;
    }
    KeptFrame frame;
    {
        std::lock_guard<std::mutex> lock(display->textureMutex);
        frame = slotFrames[display->currentTextureIndex];
    }
    SurfacePtr picture;
    if (!decodeJpeg(frame.bytes.data(), frame.bytes.size(), picture)) {
        picture.reset();  // the frame on show decoded once, so this is only a frame held back
    }
    std::lock_guard<std::mutex> lock(display->textureMutex);
    frozenTexture.reset(picture ? SDL_CreateTextureFromSurface(display->renderer, picture.get()) : nullptr);
    frozenFrame = std::move(frame);
    frozen = true;
}

void WindowFeatures::saveFrameOnScreen() {
    KeptFrame frame;
    {
        std::lock_guard<std::mutex> lock(display->textureMutex);
        frame = frameOnScreen();
    }
    if (!frame.bytes.empty() && saveSnapshot) {
        saveSnapshot(std::move(frame.bytes), frame.facts.distance);
    }
}

// Q ends the viewer exactly as the window's close does: the quit event goes through the one
// path that requests the stop, in start-up as in the render loop.
void WindowFeatures::quitAsClosed() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

void WindowFeatures::leaveFullscreen() {
    std::lock_guard<std::mutex> lock(display->textureMutex);
    if ((SDL_GetWindowFlags(display->window) & SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_SetWindowFullscreen(display->window, 0);
    }
}

// Under the lock: changing the window's size replaces the surface the renderer draws into.
void WindowFeatures::toggleFullscreen() {
    std::lock_guard<std::mutex> lock(display->textureMutex);
    const bool fullscreen = (SDL_GetWindowFlags(display->window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_SetWindowFullscreen(display->window, fullscreen ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}
