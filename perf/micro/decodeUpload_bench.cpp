// A frame's way from its bytes to the current texture slot (vectorToTexture: decode, then
// texture upload under the display lock), and one pass of the render loop, under SDL's dummy
// video driver with the viewer's own renderer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>

#include "display/Displayer.h"
#include "display/StreamingDecoder.h"
#include "display/jpegDecoding.h"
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

// The decode alone, of one frame: whole (range 0), or fed to the streaming decoder in steps of
// range(0) bytes as a paced head's pauses would hand it over. BENCH_FRAME names a JPEG file to
// use in place of the synthetic camera picture.
void BM_DecodeInSteps(benchmark::State& state) {
    Bytes frame = syntheticJpeg(640, 480, 95);
    if (const char* path = std::getenv("BENCH_FRAME")) {
        std::ifstream file(path, std::ios::binary);
        frame.assign(std::istreambuf_iterator<char>(file), {});
    }
    const auto step = static_cast<std::size_t>(state.range(0));
    StreamingDecoder streamed;
    SurfacePtr picture;
    for (auto _ : state) {
        bool decoded = false;
        if (step == 0) {
            decoded = decodeJpeg(frame.data(), frame.size(), picture);
        } else {
            for (std::size_t size = step; size < frame.size(); size += step)
                streamed.advance(frame.data(), size);
            streamed.advance(frame.data(), frame.size(), true);
            decoded = streamed.finish(frame.data(), frame.size(), picture);
        }
        if (!decoded) {
            state.SkipWithError("the frame did not decode");
            return;
        }
    }
    state.counters["frame_bytes"] = static_cast<double>(frame.size());
}
BENCHMARK(BM_DecodeInSteps)->Arg(0)->Arg(512)->Arg(2048)->Arg(4096)->Arg(8192)->Unit(benchmark::kMicrosecond);
