// A frame's way from its bytes to the current texture slot (vectorToTexture: decode, then
// texture upload under the display lock), and one pass of the render loop, under SDL's dummy
// video driver with the viewer's own renderer.
#include <benchmark/benchmark.h>

#include <mutex>

#include "display/Displayer.h"
#include "frames/testFrames.h"
#include "support/sdlRenderer.h"
#include "support/syntheticJpeg.h"

namespace {

void BM_VectorToTexture(benchmark::State& state) {
    Displayer& shown = sharedDummyDisplay();
    if (shown.renderer == nullptr) {
        state.SkipWithError("SDL cannot start");
        return;
    }
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        shown.vectorToTexture(&frame, false);
    }
    state.SetLabel(sizeName(static_cast<int>(state.range(0))));
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_VectorToTexture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One pass of windowLoop's locked part: clear, draw the current slot stretched over the
// 1920x1080 window, present. This is how long the render loop holds textureMutex.
void BM_RenderPassLocked(benchmark::State& state) {
    Displayer& shown = sharedDummyDisplay();
    if (shown.renderer == nullptr) {
        state.SkipWithError("SDL cannot start");
        return;
    }
    Bytes frame = frameOfSize(static_cast<int>(state.range(0)));
    for (int i = 0; i < 3; ++i) shown.vectorToTexture(&frame, false);
    for (auto _ : state) {
        std::lock_guard<std::mutex> lock(shown.textureMutex);
        SDL_RenderClear(shown.renderer);
        SDL_RenderCopy(shown.renderer, shown.textureSlots[shown.currentTextureIndex], nullptr, nullptr);
        SDL_RenderPresent(shown.renderer);
    }
    state.SetLabel(sizeName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_RenderPassLocked)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
