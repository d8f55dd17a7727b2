#pragma once

#include <vector>

#include "display/Displayer.h"

// A Displayer with its window and renderer open under SDL's dummy video driver, as the viewer
// opens them. False (with SDL's reason on standard error) when SDL cannot start.
bool openDummyDisplay(Displayer& display);

// One Displayer for a whole benchmark binary, opened on first use.
Displayer& sharedDummyDisplay();

// The frames the decode and upload benchmarks take by their size argument: 0 the built-in t1
// (128x96), 1 a 640x480 and 2 a 1920x1080 JPEG made at bench time; and the label of each.
std::vector<unsigned char> frameOfSize(int which);
const char* sizeName(int which);
