#pragma once

// What the display's two JPEG decodes share: libjpeg's error handling, the choice of the output
// format, the picture the rows go into and the reading of the rows. Both must give the very same
// pixels for the same bytes, so they make these choices in one place.
#include <SDL.h>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

// libjpeg's error manager with the way out of a failed decode. An error longjmps to `failed`
// with its text in SDL_GetError(); warnings about damaged data go nowhere, since libjpeg goes
// on with what it can, as the picture on show always has.
struct DecodeErrors {
    jpeg_error_mgr manager;
    std::jmp_buf failed;
};
void useDecodeErrors(jpeg_decompress_struct& info, DecodeErrors& errors);

// After the header: false, with the reason in SDL_GetError(), for a picture over
// maxPicturePixels; otherwise sets the output colour space and gives the format of the picture
// that the rows go into.
bool chooseOutput(jpeg_decompress_struct& info, Uint32& format);

// A picture of the given size and format: `kept` itself when it fits, else a new one (`kept`
// is freed). Null when SDL could not make one; SDL has said why.
SDL_Surface* pictureFor(SDL_Surface* kept, int width, int height, Uint32 format);

// Reads the rows the decoder can give into `into`, a picture of the output's size. True once
// every row is read; false when the input ran out first (a suspending source).
bool readRows(jpeg_decompress_struct& info, SDL_Surface* into);
