// Decode and texture upload taken apart, and cheaper uploads set beside the viewer's own
// SDL_CreateTextureFromSurface of SDL_image's 24-bit surface.
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include "display/Displayer.h"
#include "frames/testFrames.h"
#include "support/sdlRenderer.h"
#include "support/syntheticJpeg.h"

namespace {

// The first call opens the one Displayer that the upload and render benchmarks share, and later
// calls skip both initialisers. Each of them calls this before its loop, so opening the window
// stays out of the timings.
Displayer& display() {
    static Displayer shared;
    static bool opened = openDummyDisplay(shared);
    (void)opened;
    return shared;
}

// Any value other than 0 or 1 gives the 1920x1080 frame, and sizeName falls through the same way;
// a new size has to be added to both or the labels will lie.
Bytes frameOfSize(int which) {
    switch (which) {
    case 0: return t1;
    case 1: return syntheticJpeg(640, 480);
    default: return syntheticJpeg(1920, 1080);
    }
}
const char* sizeName(int which) { return which == 0 ? "t1_128x96" : which == 1 ? "640x480" : "1920x1080"; }

SDL_Surface* decode(Bytes& frame) {
    // The stream reads the frame's bytes in place, so the frame must outlive the call. The
    // trailing 1 makes SDL_image close the stream whether or not decoding succeeds; the surface is
    // the caller's to free.
    return IMG_Load_RW(SDL_RWFromMem(frame.data(), static_cast<int>(frame.size())), 1);
}

void BM_DecodeOnly(benchmark::State& state) {
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SDL_Surface* surface = decode(frame);
        benchmark::DoNotOptimize(surface);
        // Freed in every iteration so that surfaces don't pile up, which puts the cost of the free
        // into the decode time.
        SDL_FreeSurface(surface);
    }
    state.SetLabel(sizeName(static_cast<int>(state.range(0))));
}
// The arguments are the size indices of frameOfSize, so each benchmark runs once per frame size.
BENCHMARK(BM_DecodeOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// What the viewer does now: a new texture straight from the 24-bit surface.
void BM_UploadFrom24Bit(benchmark::State& state) {
    Displayer& shown = display();
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    // Decoded once ahead of the loop, leaving only the creation and destruction of the texture to
    // be timed.
    SDL_Surface* surface = decode(frame);
    for (auto _ : state) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(shown.renderer, surface);
        benchmark::DoNotOptimize(texture);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(surface);
    state.SetLabel(sizeName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_UploadFrom24Bit)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Converting to the renderer's native 32-bit format first (outside any lock), then creating
// the texture from that: conversion and upload together.
void BM_ConvertTo32BitThenUpload(benchmark::State& state) {
    Displayer& shown = display();
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    SDL_Surface* surface = decode(frame);
    for (auto _ : state) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(shown.renderer, converted);
        benchmark::DoNotOptimize(texture);
        SDL_DestroyTexture(texture);
        // The texture holds its own copy of the pixels, so the converted surface can go
        // independently of it.
        SDL_FreeSurface(converted);
    }
    SDL_FreeSurface(surface);
    state.SetLabel(sizeName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ConvertTo32BitThenUpload)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Only the part that would hold the display lock after converting outside it.
void BM_UploadFrom32BitOnly(benchmark::State& state) {
    Displayer& shown = display();
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    SDL_Surface* surface = decode(frame);
    // Converting before the loop is the whole difference from BM_ConvertTo32BitThenUpload, whose
    // time should come near this one plus BM_ConvertTo32BitOnly.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    for (auto _ : state) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(shown.renderer, converted);
        benchmark::DoNotOptimize(texture);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(converted);
    SDL_FreeSurface(surface);
    state.SetLabel(sizeName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_UploadFrom32BitOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Converting the 24-bit surface alone.
void BM_ConvertTo32BitOnly(benchmark::State& state) {
    // Conversion works on surfaces in memory alone, so no renderer is opened here.
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    SDL_Surface* surface = decode(frame);
    for (auto _ : state) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        benchmark::DoNotOptimize(converted);
        SDL_FreeSurface(converted);
    }
    SDL_FreeSurface(surface);
    state.SetLabel(sizeName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_ConvertTo32BitOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The render pass of a 32-bit texture, for comparison with BM_RenderPassLocked (which draws
// whatever vectorToTexture made).
void BM_RenderPassOf32BitTexture(benchmark::State& state) {
    Displayer& shown = display();
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    SDL_Surface* surface = decode(frame);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    // One texture serves every iteration, which keeps upload out of the pass. Its source format
    // has alpha, so the copy below blends.
    SDL_Texture* texture = SDL_CreateTextureFromSurface(shown.renderer, converted);
    for (auto _ : state) {
        SDL_RenderClear(shown.renderer);
        // Null rectangles stretch the whole texture over the whole target, so the 128x96 frame
        // covers the same area as the 1920x1080 one.
        SDL_RenderCopy(shown.renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(shown.renderer);
    }
    // Only the texture is released; the renderer belongs to the shared Displayer and later
    // benchmarks still draw with it.
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(converted);
    SDL_FreeSurface(surface);
    state.SetLabel(sizeName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RenderPassOf32BitTexture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
