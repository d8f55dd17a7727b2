#include "app/windowStartUp.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/receiverLoop.h"
#include "display/Displayer.h"
#include "os/StopSignal.h"

namespace {
// Over ssh or on a console there is no display to open a window on. Trying anyway only makes
// SDL's probing print its own complaints before it gives up or draws into memory.
bool displayReachable() {
    return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr ||
           std::getenv("SDL_VIDEODRIVER") != nullptr;
}

// Without a display SDL falls back to drivers that draw into memory: nobody sees such a
// window and nobody can close it.
bool drawsNowhere() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}
}  // namespace

bool openWindow(Displayer& displayer, bool wanted) {
    // Asked for: SDL's video is not even started, so a desktop session that is there sees no
    // window and keeps no connection from the viewer.
    if (!wanted) {
        return false;
    }
    if (displayReachable()) {
        bool opened = displayer.createWindow() == 0;
        opened = displayer.renderWindow() == 0 && opened;
        if (opened && !drawsNowhere()) {
            return true;
        }
        displayer.windowDestroy();
    }
    std::cerr << "No window: running without a display; frames are still received, "
                 "Ctrl-C ends the viewer"
              << std::endl;
    return false;
}

void watchWindowWhileStarting(Displayer& displayer, StopSignal& stop, bool drawing) {
    // Without drawing, the window is not drawn before the render loop starts; a redraw it asks
    // for now is made by the loop's first pass. With it, the overlay's redraw timer asks for a
    // pass twice a second, so a change of the link's state or its reason shows within that.
    // The display was given the stop, so a close requests it, and the wait that watched ends.
    stop.setWatch([&displayer, drawing] {
        if (displayer.drainEvents(&quit) && drawing && !quit) {
            displayer.renderPass();
        }
    });
}

void stopWatchingWindow(StopSignal& stop) { stop.setWatch(nullptr); }
