#pragma once

#include <SDL.h>

// Turns a picture that libjpeg gave as CMYK (C, M, Y, K bytes, one pixel a 32-bit word) into
// the colours it shows, in place, as B, G, R and an opaque fourth byte: the memory order of
// SDL_PIXELFORMAT_RGB888 and of ARGB8888 alike on a little-endian machine. `inverted`: the
// file stores each ink as 255 minus its amount, as Adobe's programs write CMYK (libjpeg tells
// by their marker); otherwise the bytes are the inks' amounts themselves.
void cmykToColours(SDL_Surface* picture, bool inverted);
