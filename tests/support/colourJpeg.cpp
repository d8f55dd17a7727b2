/*
 * Compresses a single repeated row of pixels into a JPEG in memory.
 */
#include "colourJpeg.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

Bytes colourJpeg(int width, int height, unsigned char red, unsigned char green, unsigned char blue) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* memory = nullptr;
    unsigned long size = 0;
    // Given a null buffer of size 0, libjpeg allocates one and enlarges it as needed; freeing it
    // is left to the caller.
    jpeg_mem_dest(&compressor, &memory, &size);
    compressor.image_width = static_cast<JDIMENSION>(width);
    compressor.image_height = static_cast<JDIMENSION>(height);
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults(&compressor);
    jpeg_set_quality(&compressor, 95, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    // All rows are alike, so one is built and written `height` times.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        row[3 * x] = red;
        row[3 * x + 1] = green;
        row[3 * x + 2] = blue;
    }
    while (compressor.next_scanline < compressor.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&compressor, &line, 1);
    }
    jpeg_finish_compress(&compressor);
    // Buffer and size are final only after jpeg_finish_compress. They are copied before the free
    // below, as destroying the compressor does not release them.
    Bytes jpeg(memory, memory + size);
    jpeg_destroy_compress(&compressor);
    std::free(memory);
    return jpeg;
}
