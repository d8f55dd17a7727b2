#pragma once

#include "frames/Bytes.h"

// A baseline JPEG of a camera-like picture (smooth gradients under fine noise, so that it
// compresses about as a real scene does), made with libjpeg at bench time.
Bytes syntheticJpeg(int width, int height, int quality = 85, unsigned seed = 1);
