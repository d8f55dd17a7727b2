// The decode path, vectorToTexture, on arbitrary bytes, with SDL's dummy video driver and the
// viewer's own window and renderer: the frame first decoded as it arrives, in steps that the
// first byte chooses, as the receiver does it; and the picture decoded that way against the one
// of the whole frame, which must be the same pixels wherever the first gives one and the frame
// is sound.
#include <SDL.h>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display/Displayer.h"
#include "display/StreamingDecoder.h"
#include "display/jpegDecoding.h"

namespace {
void quietLog(void*, int, SDL_LogPriority, const char*) {}

Displayer& display() {
    static Displayer* displayer = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // A failed decode is logged once for every input; the fuzzer's own output is enough.
        SDL_LogSetOutputFunction(quietLog, nullptr);
        auto* d = new Displayer;
        if (d->createWindow() != 0 || d->renderWindow() != 0) {
            std::fprintf(stderr, "decode fuzz: no window and renderer: %s\n", SDL_GetError());
            std::abort();
        }
        return d;
    }();
    return *displayer;
}

bool samePixels(const SDL_Surface& a, const SDL_Surface& b) {
    if (a.w != b.w || a.h != b.h || a.format->format != b.format->format) {
        return false;
    }
    for (int y = 0; y < a.h; ++y) {
        const auto* p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(a.pixels) + y * a.pitch);
        const auto* q = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(b.pixels) + y * b.pitch);
        for (int x = 0; x < a.w; ++x) {
            if (((p[x] ^ q[x]) & 0x00FFFFFF) != 0) {
                return false;
            }
        }
    }
    return true;
}

struct Verdict {
    jpeg_error_mgr manager;
    std::jmp_buf failed;
    bool warned = false;
};

// Whether libjpeg decodes the frame without a word of warning. Over corrupt entropy-coded data
// libjpeg-turbo's fast Huffman path (taken when a whole MCU's worth of bytes is at hand) and its
// slow one (taken when the bytes come a few at a time, as they do while a frame arrives) may
// make different pixels of the same wrong codes; both are libjpeg's guesses at a broken frame.
bool decodesCleanly(const std::vector<unsigned char>& frame) {
    jpeg_decompress_struct info{};
    Verdict verdict;
    info.err = jpeg_std_error(&verdict.manager);
    verdict.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<Verdict*>(common->err)->failed, 1);
    };
    verdict.manager.emit_message = [](j_common_ptr common, int level) {
        if (level < 0) reinterpret_cast<Verdict*>(common->err)->warned = true;
    };
    jpeg_create_decompress(&info);
    bool clean = false;
    if (setjmp(verdict.failed) == 0) {
        jpeg_mem_src(&info, frame.data(), static_cast<unsigned long>(frame.size()));
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && jpeg_start_decompress(&info)) {
            std::vector<JSAMPLE> row(static_cast<std::size_t>(info.output_width) * info.output_components);
            JSAMPROW rows[1] = {row.data()};
            while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
            jpeg_finish_decompress(&info);
            clean = !verdict.warned;
        }
    }
    jpeg_destroy_decompress(&info);
    return clean;
}

void compareDecodes(const std::vector<unsigned char>& frame, std::size_t step) {
    static StreamingDecoder streaming(1);  // a decode step at every advance
    for (std::size_t at = step; at < frame.size(); at += step) {
        streaming.advance(frame.data(), at);
    }
    SurfacePtr streamed, whole;
    const bool streamedOne = streaming.finish(frame.data(), frame.size(), streamed);
    const bool wholeOne = decodeJpeg(frame.data(), frame.size(), whole);
    if (streamedOne && (!wholeOne || !samePixels(*streamed, *whole)) && decodesCleanly(frame)) {
        std::fprintf(stderr,
                     "decode fuzz: the picture decoded as the frame arrived is not the whole frame's\n");
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Displayer& displayer = display();
    std::vector<unsigned char> frame(data, data + size);
    const std::size_t step = size == 0 ? 1 : data[0] % 128 + 1;
    std::vector<unsigned char> arriving;
    for (std::size_t at = 0; at < size; at += step) {
        arriving.insert(arriving.end(), frame.begin() + static_cast<long>(at),
                        frame.begin() + static_cast<long>(std::min(size, at + step)));
        displayer.decodeAhead(arriving);
    }
    // The receiver also hands the whole frame over once its end marker is in.
    if (size > 0 && data[0] % 2 == 1) {
        displayer.decodeAhead(frame, true);
    }
    displayer.vectorToTexture(&frame, false);
    if (displayer.surface != nullptr || displayer.frameStream != nullptr) {
        std::fprintf(stderr, "decode fuzz: a conversion left its surface or stream behind\n");
        std::abort();
    }
    compareDecodes(frame, step);
    return 0;
}
