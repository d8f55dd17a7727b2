#include "display/pictureSize.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {
struct HeaderErrors {
    jpeg_error_mgr manager;
    std::jmp_buf failed;
};

void leaveOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<HeaderErrors*>(info->err)->failed, 1); }

// Warnings about damaged data are expected from the head's frames and go nowhere.
void ignoreMessage(j_common_ptr, int) {}
}  // namespace

// The header is read by the same decoder that will decode the frame, so the size checked is the
// size it would allocate, wherever in the frame the header hides.
long jpegPicturePixels(const unsigned char* bytes, std::size_t size) {
    if (size == 0) {
        return -1;
    }
    jpeg_decompress_struct info{};
    HeaderErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = leaveOnError;
    errors.manager.emit_message = ignoreMessage;
    if (setjmp(errors.failed) != 0) {
        jpeg_destroy_decompress(&info);
        return -1;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    long pixels = -1;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
        pixels = static_cast<long>(info.image_width) * static_cast<long>(info.image_height);
    }
    jpeg_destroy_decompress(&info);
    return pixels;
}
