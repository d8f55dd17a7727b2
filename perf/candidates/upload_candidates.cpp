// Decode and texture upload taken apart, and cheaper uploads set beside the viewer's own
// SDL_CreateTextureFromSurface of SDL_image's 24-bit surface.
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "display/Displayer.h"
#include "frames/testFrames.h"
#include "support/sdlRenderer.h"
#include "support/syntheticJpeg.h"

namespace {

// range(1) names the 32-bit format converted to: 0 ARGB8888 (with alpha, so the texture made
// from it blends when drawn), 1 RGB888 (the window surface's format, what the viewer's textures
// get from its 24-bit surfaces).
Uint32 formatOf(benchmark::State& state) {
    return state.range(1) == 0 ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888;
}
std::string labelOf(benchmark::State& state) {
    return std::string(sizeName(static_cast<int>(state.range(0)))) +
           (state.range(1) == 0 ? " ARGB8888" : " RGB888");
}

SDL_Surface* decode(Bytes& frame) {
    return IMG_Load_RW(SDL_RWFromMem(frame.data(), static_cast<int>(frame.size())), 1);
}

void BM_DecodeOnly(benchmark::State& state) {
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SDL_Surface* surface = decode(frame);
        benchmark::DoNotOptimize(surface);
        SDL_FreeSurface(surface);
    }
    state.SetLabel(sizeName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DecodeOnly)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The viewer's own decoding step (createImageSurface: decode, then the conversion to the
// texture's format) of the 640x480 frame, right after a pause of range(0) ms. At the head's 30
// frames per second the worker waits about 33 ms for each frame and then decodes it on caches
// that the render loop has since filled, on a core that may have idled.
void BM_DecodeAfterPause(benchmark::State& state) {
    Displayer& shown = sharedDummyDisplay();
    Bytes frame = frameOfSize(1);
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(state.range(0)));
        state.ResumeTiming();
        shown.imageFromVector(&frame, false);
        shown.createImageSurface();
        benchmark::DoNotOptimize(shown.surface);
        SDL_FreeSurface(shown.surface);
        shown.surface = nullptr;
    }
    state.SetLabel(std::string(sizeName(1)) + " after " + std::to_string(state.range(0)) + " ms");
}
BENCHMARK(BM_DecodeAfterPause)->Arg(0)->Arg(33)->Iterations(150)->Unit(benchmark::kMicrosecond);

// What the viewer did first: a new texture straight from the 24-bit surface.
void BM_UploadFrom24Bit(benchmark::State& state) {
    Displayer& shown = sharedDummyDisplay();
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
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

// Converting to a 32-bit format first (outside any lock), then creating
// the texture from that: conversion and upload together.
void BM_ConvertTo32BitThenUpload(benchmark::State& state) {
    Displayer& shown = sharedDummyDisplay();
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    SDL_Surface* surface = decode(frame);
    for (auto _ : state) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, formatOf(state), 0);
        SDL_Texture* texture = SDL_CreateTextureFromSurface(shown.renderer, converted);
        benchmark::DoNotOptimize(texture);
        SDL_DestroyTexture(texture);
        SDL_FreeSurface(converted);
    }
    SDL_FreeSurface(surface);
    state.SetLabel(labelOf(state));
}
BENCHMARK(BM_ConvertTo32BitThenUpload)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Only the part that would hold the display lock after converting outside it.
void BM_UploadFrom32BitOnly(benchmark::State& state) {
    Displayer& shown = sharedDummyDisplay();
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    SDL_Surface* surface = decode(frame);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, formatOf(state), 0);
    for (auto _ : state) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(shown.renderer, converted);
        benchmark::DoNotOptimize(texture);
        SDL_DestroyTexture(texture);
    }
    SDL_FreeSurface(converted);
    SDL_FreeSurface(surface);
    state.SetLabel(labelOf(state));
}
BENCHMARK(BM_UploadFrom32BitOnly)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// Converting the 24-bit surface alone.
void BM_ConvertTo32BitOnly(benchmark::State& state) {
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    SDL_Surface* surface = decode(frame);
    for (auto _ : state) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, formatOf(state), 0);
        benchmark::DoNotOptimize(converted);
        SDL_FreeSurface(converted);
    }
    SDL_FreeSurface(surface);
    state.SetLabel(labelOf(state));
}
BENCHMARK(BM_ConvertTo32BitOnly)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The render pass of a 32-bit texture, for comparison with BM_RenderPassLocked (which draws
// whatever vectorToTexture made).
void BM_RenderPassOf32BitTexture(benchmark::State& state) {
    Displayer& shown = sharedDummyDisplay();
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    SDL_Surface* surface = decode(frame);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, formatOf(state), 0);
    SDL_Texture* texture = SDL_CreateTextureFromSurface(shown.renderer, converted);
    for (auto _ : state) {
        SDL_RenderClear(shown.renderer);
        SDL_RenderCopy(shown.renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(shown.renderer);
    }
    SDL_DestroyTexture(texture);
    SDL_FreeSurface(converted);
    SDL_FreeSurface(surface);
    state.SetLabel(labelOf(state));
}
BENCHMARK(BM_RenderPassOf32BitTexture)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMicrosecond);

}  // namespace
