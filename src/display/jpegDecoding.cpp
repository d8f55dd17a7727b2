#include "display/jpegDecoding.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "display/pictureSize.h"

namespace {
struct DecodeErrors {
    jpeg_error_mgr manager;
    std::jmp_buf failed;
};

void leaveOnError(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    SDL_SetError("%s", text);
    std::longjmp(reinterpret_cast<DecodeErrors*>(info->err)->failed, 1);
}

// Warnings about damaged data are expected from the head's frames and go nowhere; libjpeg goes
// on with what it can, as the picture on show always has.
void ignoreMessage(j_common_ptr, int) {}

// Memory order B, G, R, X is SDL_PIXELFORMAT_RGB888 on a little-endian machine.
constexpr J_COLOR_SPACE textureOrder = SDL_BYTEORDER == SDL_LIL_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// A picture of the given size and format, `kept` itself when it fits.
SDL_Surface* pictureFor(SDL_Surface* kept, int width, int height, Uint32 format) {
    if (kept != nullptr && kept->w == width && kept->h == height && kept->format->format == format) {
        return kept;
    }
    SDL_FreeSurface(kept);
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
}

void readRows(jpeg_decompress_struct& info, SDL_Surface* into) {
    auto* pixels = static_cast<unsigned char*>(into->pixels);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[8];
        JDIMENSION count = 0;
        for (; count < 8 && info.output_scanline + count < info.output_height; ++count) {
            rows[count] = pixels + static_cast<std::size_t>(info.output_scanline + count) * into->pitch;
        }
        jpeg_read_scanlines(&info, rows, count);
    }
}

// Plain data only between setjmp and longjmp: nothing here has a destructor to skip. `*picture`
// is always a picture the caller owns, or null.
bool decodeInto(const unsigned char* bytes, std::size_t size, SDL_Surface** picture) {
    jpeg_decompress_struct info{};
    DecodeErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveOnError;
    errors.manager.emit_message = ignoreMessage;
    if (setjmp(errors.failed) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const long pixels = static_cast<long>(info.image_width) * static_cast<long>(info.image_height);
    if (pixels > maxPicturePixels) {
        jpeg_destroy_decompress(&info);
        SDL_SetError("the frame's picture of %ld pixels is over the %ld the display decodes", pixels,
                     maxPicturePixels);
        return false;
    }
    // Four components are CMYK or YCCK; their values are shown as they come, as colour channels
    // of a 32-bit picture, which is what the display has always made of them.
    const bool fourComponents = info.num_components == 4;
    info.out_color_space = fourComponents ? JCS_CMYK : textureOrder;
    jpeg_start_decompress(&info);
    const Uint32 format = fourComponents ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
    *picture = pictureFor(*picture, static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                          format);
    if (*picture == nullptr) {
        jpeg_destroy_decompress(&info);
        return false;  // SDL has said why
    }
    readRows(info, *picture);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
}  // namespace

bool decodeJpeg(const unsigned char* bytes, std::size_t size, SurfacePtr& picture) {
    if (size == 0) {
        SDL_SetError("the frame is empty");
        return false;
    }
    SDL_Surface* raw = picture.release();
    const bool decoded = decodeInto(bytes, size, &raw);
    picture.reset(raw);
    if (decoded && picture->format->format != SDL_PIXELFORMAT_RGB888) {
        picture.reset(SDL_ConvertSurfaceFormat(picture.get(), SDL_PIXELFORMAT_RGB888, 0));
        return picture != nullptr;
    }
    return decoded;
}
