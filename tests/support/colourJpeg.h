#pragma once

#include "frames/Bytes.h"

// A baseline JPEG of one solid colour, made with libjpeg: a frame that browsers and ffmpeg
// decode, told apart from others by its colour.
Bytes colourJpeg(int width, int height, unsigned char red, unsigned char green, unsigned char blue);
