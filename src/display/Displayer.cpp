#include "display/Displayer.h"

int Displayer::createWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to initialize SDL: %s", SDL_GetError());
        return 1;
    }
    // SDL hands out user event types for the whole process; none left leaves 0, and the render
    // loop then only draws for the window's own events.
    const Uint32 registered = SDL_RegisterEvents(1);
    newPictureEvent = registered == static_cast<Uint32>(-1) ? 0 : registered;
    window = SDL_CreateWindow("Profilometer View", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1920, 1080,
                              SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "Failed to create window: %s", SDL_GetError());
        return 1;
    }
    loopWake = LoopWake::forWindow(window);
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
    SDL_RendererInfo info{};
    drawsIntoWindowSurface =
        SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    return 0;
}

// Outside textureMutex: the render loop may be waiting for events, and pushing one wakes it.
void Displayer::announceNewPicture() {
    if (newPictureEvent == 0 || newPicturePending.exchange(true)) {
        return;  // the event still in the queue will show this picture too
    }
    if (!pushToLoop(newPictureEvent)) {
        newPicturePending = false;  // the next conversion tries again
    }
}

bool Displayer::pushToLoop(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    if (SDL_PushEvent(&event) != 1) {
        return false;
    }
    // After the push: the loop takes the wake before it drains, so the drain finds the event.
    if (loopWake != nullptr) {
        loopWake->wake();
    }
    return true;
}

int Displayer::windowDestroy() {
    for (SDL_Texture*& slot : textureSlots) {
        SDL_DestroyTexture(slot);
        slot = nullptr;
    }
    for (SurfacePtr& picture : slotPictures) {
        picture.reset();
    }
    keptPicture.reset();
    loopWake.reset();
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
    return 0;
}
