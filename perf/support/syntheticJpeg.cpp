/*
 * Fills an RGB buffer with gradients and seeded noise, then compresses it in memory with libjpeg.
 * The pixels depend on the arguments alone, so repeated runs work on the same picture.
 */
#include "support/syntheticJpeg.h"

// jpeglib.h needs size_t and FILE declared ahead of it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

Bytes syntheticJpeg(int width, int height, int quality, unsigned seed) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1103515245u + 12345u;
            // Bits 16 to 20 give 0 to 31, moved to -16 to 15. The lowest bits of such a generator
            // repeat after few steps, so they are passed over.
            int noise = static_cast<int>((state >> 16) & 31) - 16;
            unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            // Near the dark edge the sum can be negative: 0 - 16 becomes 16. Past 255 it wraps, so
            // 260 becomes 4.
            p[0] = static_cast<unsigned char>(std::abs((x * 255 / width + noise)) % 256);
            p[1] = static_cast<unsigned char>(std::abs((y * 255 / height + noise)) % 256);
            p[2] =
                static_cast<unsigned char>(std::abs(((x + y) * 128 / (width + height) + 64 + noise)) % 256);
        }
    }
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // With out null, libjpeg allocates the buffer itself and may replace it as it grows; the
    // caller has to free it.
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = &rgb[static_cast<std::size_t>(info.next_scanline) * width * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // Copied only after jpeg_finish_compress, which flushes the last bytes and sets the final
    // outSize.
    Bytes jpeg(out, out + outSize);
    jpeg_destroy_compress(&info);
    std::free(out);
    return jpeg;
}
