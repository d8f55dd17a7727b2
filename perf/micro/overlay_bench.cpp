// What the overlay adds to one render pass: the render loop's pass with the window's features
// attached, without and with the overlay (30 frames a second of distances in its
// chart), under SDL's dummy video driver with the viewer's own renderer.
#include <benchmark/benchmark.h>

#include <mutex>

#include "display/Displayer.h"
#include "display/window/WindowFeatures.h"
#include "support/sdlRenderer.h"

namespace {

void BM_RenderPassWithFeatures(benchmark::State& state) {
    Displayer& shown = sharedDummyDisplay();
    if (shown.renderer == nullptr) {
        state.SkipWithError("SDL cannot start");
        return;
    }
    const bool osd = state.range(0) != 0;
    WindowFeatures features({.osd = osd}, nullptr, nullptr);
    features.start(shown);
    if (osd && features.overlayShown() == nullptr) {
        state.SkipWithError("no overlay font");
        return;
    }
    std::vector<unsigned char> frame = frameOfSize(1);
    int distance = 0;
    for (int i = 0; i < 300; ++i) {  // 10 s at 30 frames per second fill the chart
        shown.setHandedOver({200 + distance++ % 50, 0});
        shown.vectorToTexture(&frame, false);
    }
    for (auto _ : state) {
        shown.renderPass();
    }
    features.stop();
    shown.setFeatures(nullptr);
    state.SetLabel(osd ? "640x480, --osd" : "640x480, no overlay");
}
BENCHMARK(BM_RenderPassWithFeatures)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The overlay's own drawing alone: with values that do not change (0), what --osd adds to a
// pass; with a new frame of a new distance before each pass (1), what it adds to a frame's,
// its text rendered again.
void BM_OverlayDraw(benchmark::State& state) {
    Displayer& shown = sharedDummyDisplay();
    if (shown.renderer == nullptr) {
        state.SkipWithError("SDL cannot start");
        return;
    }
    WindowFeatures features({.osd = true}, nullptr, nullptr);
    features.start(shown);
    if (features.overlayShown() == nullptr) {
        state.SkipWithError("no overlay font");
        return;
    }
    std::vector<unsigned char> frame = frameOfSize(0);
    for (int i = 0; i < 300; ++i) {
        shown.setHandedOver({200 + i % 50, 0});
        shown.vectorToTexture(&frame, false);
    }
    const bool newFrames = state.range(0) != 0;
    int distance = 0;
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(shown.textureMutex);
        if (newFrames) {
            features.frameArriving(frame, {200 + distance++ % 50, distance});
            features.slotBecameCurrent(shown.currentTextureIndex);
        }
        features.drawOverlay(shown.renderer);
        SDL_RenderFlush(shown.renderer);
    }
    features.stop();
    shown.setFeatures(nullptr);
}
BENCHMARK(BM_OverlayDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
