/*
 * Opens a window and renderer that need no screen, and supplies the JPEG frames that benchmarks
 * hand to them.
 */
#include "support/sdlRenderer.h"

#include <cstdio>
#include <cstdlib>

#include "frames/testFrames.h"
#include "support/syntheticJpeg.h"

bool openDummyDisplay(Displayer& display) {
    // Must come before createWindow, because SDL reads this variable when its video subsystem
    // starts; the 1 replaces a value already set.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (display.createWindow() != 0 || display.renderWindow() != 0) {
        std::fprintf(stderr, "no SDL display: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

Displayer& sharedDummyDisplay() {
    static Displayer shared;
    // Runs once, so a failed opening is not retried; callers notice it by a null renderer.
    static bool opened = openDummyDisplay(shared);
    (void)opened;
    return shared;
}

std::vector<unsigned char> frameOfSize(int which) {
    switch (which) {
        case 0:
            return t1;
        case 1:
            return syntheticJpeg(640, 480);
        default:
            return syntheticJpeg(1920, 1080);
    }
}

const char* sizeName(int which) { return which == 0 ? "t1_128x96" : which == 1 ? "640x480" : "1920x1080"; }
