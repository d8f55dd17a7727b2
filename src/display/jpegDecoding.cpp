/*
 * Decodes a complete JPEG held in memory into a picture in the textures' format. decodeJpeg takes
 * the picture out of its smart pointer, decodeInto lets libjpeg fill or replace it through a raw
 * pointer, and the result goes back to its owner whether or not the decode worked.
 */
#include "display/jpegDecoding.h"

#include "display/cmykPixels.h"
#include "display/jpegSetup.h"

namespace {
// Plain data only between setjmp and longjmp: nothing here has a destructor to skip. `*picture`
// is always a picture the caller owns, or null.
bool decodeInto(const unsigned char* bytes, std::size_t size, SDL_Surface** picture) {
    jpeg_decompress_struct info{};
    DecodeErrors errors{};
    useDecodeErrors(info, errors);
    // Set before the object is created, since creating it can already fail; `info` starts zeroed,
    // so destroying it is valid even then.
    if (setjmp(errors.failed) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    Uint32 format = 0;
    if (!chooseOutput(info, format)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    *picture = pictureFor(*picture, static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                          format);
    if (*picture == nullptr) {
        jpeg_destroy_decompress(&info);
        return false;  // SDL has said why
    }
    readRows(info, *picture);
    if (info.out_color_space == JCS_CMYK) cmykToColours(*picture, info.saw_Adobe_marker != 0);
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
    // Met after a CMYK frame, whose picture is ARGB8888. The converted picture does not fit the
    // next CMYK frame, which allocates again.
    if (decoded && picture->format->format != SDL_PIXELFORMAT_RGB888) {
        picture.reset(SDL_ConvertSurfaceFormat(picture.get(), SDL_PIXELFORMAT_RGB888, 0));
        return picture != nullptr;
    }
    return decoded;
}
