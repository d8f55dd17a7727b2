#pragma once

#include "display/Displayer.h"

// A Displayer with its window and renderer open under SDL's dummy video driver, as the viewer
// opens them. False (with SDL's reason on standard error) when SDL cannot start.
bool openDummyDisplay(Displayer& display);
