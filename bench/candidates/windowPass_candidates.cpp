// One render pass (clear, the 640x480 frame stretched over the 1920x1080 window, present) in a
// real window: run it under X (scripts/bench starts Xvfb). Set beside the viewer's pass:
// SDL's framebuffer acceleration off, so that the software renderer presents with XShm
// rather than through a hidden OpenGL texture; and textures in the window surface's format.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include "support/syntheticJpeg.h"

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    // `framebufferAcceleration` empty leaves SDL's default, as the viewer does.
    Window(const char* framebufferAcceleration, Uint32 textureFormat) {
        if (framebufferAcceleration != nullptr) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, framebufferAcceleration);
        } else {
            SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
        }
        window = SDL_CreateWindow("bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1920, 1080,
                                  SDL_WINDOW_SHOWN);
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
        if (renderer == nullptr) return;
        Bytes frame = syntheticJpeg(640, 480);
        SDL_Surface* decoded = IMG_Load_RW(SDL_RWFromMem(frame.data(), static_cast<int>(frame.size())), 1);
        SDL_Surface* shown = textureFormat == 0 ? decoded : SDL_ConvertSurfaceFormat(decoded, textureFormat, 0);
        texture = SDL_CreateTextureFromSurface(renderer, shown);
        if (shown != decoded) SDL_FreeSurface(shown);
        SDL_FreeSurface(decoded);
    }
    ~Window() {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        SDL_DestroyWindow(window);
    }
};

void pass(benchmark::State& state, const char* framebufferAcceleration, Uint32 textureFormat) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        Window shown(framebufferAcceleration, textureFormat);
        if (shown.texture == nullptr) {
            state.SkipWithError(SDL_GetError());
        } else {
            for (auto _ : state) {
                SDL_RenderClear(shown.renderer);
                SDL_RenderCopy(shown.renderer, shown.texture, nullptr, nullptr);
                SDL_RenderPresent(shown.renderer);
            }
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_WindowPass_AsViewer(benchmark::State& state) { pass(state, nullptr, 0); }
void BM_WindowPass_NoFramebufferAcceleration(benchmark::State& state) { pass(state, "0", 0); }
void BM_WindowPass_NoFramebufferAcceleration_RGB888Texture(benchmark::State& state) {
    pass(state, "0", SDL_PIXELFORMAT_RGB888);
}
BENCHMARK(BM_WindowPass_AsViewer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPass_NoFramebufferAcceleration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPass_NoFramebufferAcceleration_RGB888Texture)->Unit(benchmark::kMicrosecond);

}  // namespace
