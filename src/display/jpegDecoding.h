#pragma once

#include <cstddef>

#include "display/sdlHandles.h"

// The one JPEG decode of the display, for the frames on their way to a slot and for the frozen
// picture. libjpeg writes the pixels straight in the textures' format, SDL_PIXELFORMAT_RGB888,
// so that no 24-to-32-bit conversion follows, and into `picture` itself when it already has the
// frame's size, so that a stream of frames of one size allocates and clears no new picture.
// Otherwise `picture` is replaced by a new one. False when the bytes do not decode or declare a
// picture over maxPicturePixels; the reason is in SDL_GetError() and `picture` may hold part
// of the frame (it stays usable for the next one).
bool decodeJpeg(const unsigned char* bytes, std::size_t size, SurfacePtr& picture);
