#pragma once

#include <SDL.h>

// Where a picture of pictureWidth x pictureHeight goes in an output of outputWidth x
// outputHeight when it keeps its aspect ratio: as large as fits, centred, with bars on the two
// sides that it does not reach. A picture or output without pixels gets the whole output.
SDL_Rect letterboxRect(int outputWidth, int outputHeight, int pictureWidth, int pictureHeight);
