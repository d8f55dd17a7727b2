#pragma once

// Texture slots whose pixels the decode writes straight into. On the software renderer a
// streaming texture is a picture in memory, and locking it hands out that very memory, which
// stays where it is for the texture's life: a frame decoded there needs no copy to its slot.
#include <SDL.h>

#include "display/sdlHandles.h"

// A streaming texture with the picture's pixels, in its format, for the software renderer;
// null with SDL's reason when SDL could not make or fill it.
SDL_Texture* streamingTextureOf(SDL_Renderer* renderer, SDL_Surface* picture);

// A picture over the texture's own memory (freeing it leaves the texture alone), for a
// streaming texture in the decode's format (SDL_PIXELFORMAT_RGB888); null for any other.
// Under the renderer's lock: locking may make the renderer draw what it has queued.
SurfacePtr pictureOver(SDL_Texture* texture);

// Whether `texture` is a streaming texture in the decode's format of `width` x `height`, whose
// memory a picture of that size can be decoded into. Makes no picture to tell.
bool takesPictureOfSize(SDL_Texture* texture, int width, int height);

// Whether `picture` is the memory of `texture`, so that the texture already shows it.
bool isPictureOf(const SDL_Surface* picture, SDL_Texture* texture);
