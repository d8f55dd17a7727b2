/*
 * Holds the steps around libjpeg that decide what a decode gives: errors leave by longjmp, the
 * header picks the pixel format, and rows go straight into an SDL picture. useDecodeErrors comes
 * before the object is created, chooseOutput between reading the header and starting, and
 * pictureFor and readRows after the start.
 */
#include "display/jpegSetup.h"

#include "display/pictureSize.h"

namespace {
// libjpeg requires that this does not return. The cast holds because `manager` is the first member
// of DecodeErrors.
void leaveOnError(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    SDL_SetError("%s", text);
    std::longjmp(reinterpret_cast<DecodeErrors*>(info->err)->failed, 1);
}

void ignoreMessage(j_common_ptr, int) {}

// Memory order B, G, R, X is SDL_PIXELFORMAT_RGB888 on a little-endian machine.
constexpr J_COLOR_SPACE textureOrder = SDL_BYTEORDER == SDL_LIL_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;
}  // namespace

void useDecodeErrors(jpeg_decompress_struct& info, DecodeErrors& errors) {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveOnError;
    errors.manager.emit_message = ignoreMessage;
}

bool chooseOutput(jpeg_decompress_struct& info, Uint32& format) {
    const long pixels = static_cast<long>(info.image_width) * static_cast<long>(info.image_height);
    // Checked before decompression starts, so that an oversized picture is never allocated.
    if (pixels > maxPicturePixels) {
        SDL_SetError("the frame's picture of %ld pixels is over the %ld the display decodes", pixels,
                     maxPicturePixels);
        return false;
    }
    // Four components are CMYK or YCCK: libjpeg gives them as CMYK, which the decode turns into
    // colours afterwards (cmykToColours), in a 32-bit picture.
    const bool fourComponents = info.num_components == 4;
    info.out_color_space = fourComponents ? JCS_CMYK : textureOrder;
    format = fourComponents ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
    return true;
}

// When this gives null, `kept` is already freed: the caller must overwrite its pointer with the
// result.
SDL_Surface* pictureFor(SDL_Surface* kept, int width, int height, Uint32 format) {
    if (kept != nullptr && kept->w == width && kept->h == height && kept->format->format == format) {
        return kept;
    }
    SDL_FreeSurface(kept);
    return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, format);
}

// libjpeg advances output_scanline by the rows it gave, perhaps fewer than asked: rows 0 to 7 are
// asked for first, and if two come, 2 to 9 next. A later call resumes there too.
bool readRows(jpeg_decompress_struct& info, SDL_Surface* into) {
    auto* pixels = static_cast<unsigned char*>(into->pixels);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[8];
        JDIMENSION count = 0;
        for (; count < 8 && info.output_scanline + count < info.output_height; ++count) {
            rows[count] = pixels + static_cast<std::size_t>(info.output_scanline + count) * into->pitch;
        }
        if (jpeg_read_scanlines(&info, rows, count) == 0) {
            return false;
        }
    }
    return true;
}
