/*
 * Selects SDL's dummy driver through the environment before opening the window, then the renderer,
 * stopping at the first failure.
 */
#include "support/sdlRenderer.h"

#include <cstdio>
#include <cstdlib>

bool openDummyDisplay(Displayer& display) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (display.createWindow() != 0 || display.renderWindow() != 0) {
        std::fprintf(stderr, "no SDL display: %s\n", SDL_GetError());
        return false;
    }
    return true;
}
