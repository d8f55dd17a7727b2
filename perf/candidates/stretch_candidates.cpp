// Stretching the 640x480 picture over the 1920x1080 window, and decoding it, the ways that
// were weighed: SDL's own stretch (what the pass did), the viewer's stretch on the converting
// thread with its whole-factor widening and with its sampled columns, pixman's (the library
// the X server draws with); SDL_image's decode with its 24-to-32-bit conversion against the
// decode straight into the textures' format.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#ifdef HAVE_PIXMAN
#include <pixman.h>
#endif

#include "display/jpegDecoding.h"
#include "display/nearestStretch.h"
#include "display/sdlHandles.h"
#include "support/syntheticJpeg.h"

namespace {
SurfacePtr decodedPicture() {
    Bytes frame = syntheticJpeg(640, 480);
    SurfacePtr picture;
    decodeJpeg(frame.data(), frame.size(), picture);
    return picture;
}

SurfacePtr windowSized(int width = 1920) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, width, 1080, 32, SDL_PIXELFORMAT_RGB888));
}

PixelRows rowsOf(SDL_Surface& surface) {
    return {static_cast<std::uint8_t*>(surface.pixels), surface.w, surface.h, surface.pitch};
}

void BM_Stretch_SdlSoftStretch(benchmark::State& state) {
    SurfacePtr picture = decodedPicture();
    SurfacePtr window = windowSized();
    for (auto _ : state) {
        SDL_SoftStretch(picture.get(), nullptr, window.get(), nullptr);
        benchmark::ClobberMemory();
    }
}

// range(0): the window's width; 1920 is three times the picture's, 1918 no whole factor.
void BM_Stretch_Nearest(benchmark::State& state) {
    SurfacePtr picture = decodedPicture();
    SurfacePtr window = windowSized(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        stretchNearest(rowsOf(*picture), rowsOf(*window));
        benchmark::ClobberMemory();
    }
    state.SetLabel(state.range(0) == 1920 ? "whole factor" : "sampled columns");
}

#ifdef HAVE_PIXMAN
void BM_Stretch_Pixman(benchmark::State& state) {
    SurfacePtr picture = decodedPicture();
    SurfacePtr window = windowSized();
    pixman_image_t* from = pixman_image_create_bits(PIXMAN_x8r8g8b8, picture->w, picture->h,
                                                    static_cast<uint32_t*>(picture->pixels), picture->pitch);
    pixman_image_t* to = pixman_image_create_bits(PIXMAN_x8r8g8b8, window->w, window->h,
                                                  static_cast<uint32_t*>(window->pixels), window->pitch);
    pixman_transform_t scale;
    pixman_transform_init_scale(&scale, pixman_double_to_fixed(640.0 / 1920.0),
                                pixman_double_to_fixed(480.0 / 1080.0));
    pixman_image_set_transform(from, &scale);
    pixman_image_set_filter(from, PIXMAN_FILTER_NEAREST, nullptr, 0);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, 1920, 1080);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(from);
    pixman_image_unref(to);
}
BENCHMARK(BM_Stretch_Pixman)->Unit(benchmark::kMicrosecond);
#endif

void BM_Decode_SdlImageThenConvert(benchmark::State& state) {
    Bytes frame = syntheticJpeg(640, 480);
    for (auto _ : state) {
        SDL_RWops* stream = SDL_RWFromConstMem(frame.data(), static_cast<int>(frame.size()));
        SurfacePtr decoded(IMG_LoadJPG_RW(stream));
        SDL_RWclose(stream);
        SurfacePtr converted(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGB888, 0));
        benchmark::DoNotOptimize(converted.get());
    }
}

void BM_Decode_IntoTextureFormat(benchmark::State& state) {
    Bytes frame = syntheticJpeg(640, 480);
    SurfacePtr picture;
    for (auto _ : state) {
        decodeJpeg(frame.data(), frame.size(), picture);
        benchmark::DoNotOptimize(picture.get());
    }
}

BENCHMARK(BM_Stretch_SdlSoftStretch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Stretch_Nearest)->Arg(1920)->Arg(1918)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode_SdlImageThenConvert)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decode_IntoTextureFormat)->Unit(benchmark::kMicrosecond);
}  // namespace
