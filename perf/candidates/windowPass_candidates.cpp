// One render pass (clear, the 640x480 frame stretched over the 1920x1080 window, present) in a
// real window: run it under X (scripts/perf starts Xvfb). Set beside the viewer's pass:
// SDL's framebuffer acceleration off, so that the software renderer presents with XShm
// rather than through a hidden OpenGL texture; textures in the window surface's format; the
// pass taken apart (clear and present without the copy, and the stretch alone); and a texture
// already of the window's size, which the renderer copies without stretching.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include "display/jpegDecoding.h"
#include "display/nearestStretch.h"
#include "support/syntheticJpeg.h"

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;

    // `framebufferAcceleration` empty leaves SDL's default. `width` x `height` is the size of
    // the picture in the texture.
    Window(const char* framebufferAcceleration, Uint32 textureFormat, int width = 640, int height = 480) {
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
        Bytes frame = syntheticJpeg(width, height);
        SDL_Surface* decoded = IMG_Load_RW(SDL_RWFromMem(frame.data(), static_cast<int>(frame.size())), 1);
        SDL_Surface* shown =
            textureFormat == 0 ? decoded : SDL_ConvertSurfaceFormat(decoded, textureFormat, 0);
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

enum class Steps { all, clearAndPresent, copyOnly, copyAndPresent };

void pass(benchmark::State& state, const char* framebufferAcceleration, Uint32 textureFormat,
          Steps steps = Steps::all, int width = 640, int height = 480) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        Window shown(framebufferAcceleration, textureFormat, width, height);
        if (shown.texture == nullptr) {
            state.SkipWithError(SDL_GetError());
        } else {
            for (auto _ : state) {
                if (steps == Steps::all || steps == Steps::clearAndPresent) SDL_RenderClear(shown.renderer);
                if (steps != Steps::clearAndPresent)
                    SDL_RenderCopy(shown.renderer, shown.texture, nullptr, nullptr);
                // The software renderer draws when it presents; the flush draws without presenting.
                if (steps == Steps::copyOnly) {
                    SDL_RenderFlush(shown.renderer);
                } else {
                    SDL_RenderPresent(shown.renderer);
                }
            }
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void BM_WindowPass_AsViewer(benchmark::State& state) { pass(state, "0", SDL_PIXELFORMAT_RGB888); }
void BM_WindowPass_FramebufferAcceleration(benchmark::State& state) { pass(state, nullptr, 0); }
void BM_WindowPass_24BitTexture(benchmark::State& state) { pass(state, "0", 0); }
void BM_WindowPass_ClearAndPresentOnly(benchmark::State& state) {
    pass(state, "0", SDL_PIXELFORMAT_RGB888, Steps::clearAndPresent);
}
void BM_WindowPass_StretchOnly(benchmark::State& state) {
    pass(state, "0", SDL_PIXELFORMAT_RGB888, Steps::copyOnly);
}
void BM_WindowPass_WindowSizedTexture(benchmark::State& state) {
    pass(state, "0", SDL_PIXELFORMAT_RGB888, Steps::all, 1920, 1080);
}
// The pass as the viewer now runs it for the head's frames: the picture already stretched over a
// window-sized texture by the converting thread, copied 1:1 with no clear under it.
void BM_WindowPass_WindowSizedCopyNoClear(benchmark::State& state) {
    pass(state, "0", SDL_PIXELFORMAT_RGB888, Steps::copyAndPresent, 1920, 1080);
}
// The pass as the viewer ran it before its own stretch: SDL's stretched copy, no clear under the
// opaque picture.
void BM_WindowPass_SdlStretchNoClear(benchmark::State& state) {
    pass(state, "0", SDL_PIXELFORMAT_RGB888, Steps::copyAndPresent);
}

// The pass as the viewer runs it now: the decoded picture stretched straight into the window's
// surface (row copies, each pixel written three times over), then the present.
void BM_WindowPass_StretchIntoWindowSurface(benchmark::State& state) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    {
        Window shown("0", SDL_PIXELFORMAT_RGB888);
        Bytes frame = syntheticJpeg(640, 480);
        SurfacePtr picture;
        SDL_Surface* target = shown.window ? SDL_GetWindowSurface(shown.window) : nullptr;
        if (shown.renderer == nullptr || target == nullptr ||
            !decodeJpeg(frame.data(), frame.size(), picture)) {
            state.SkipWithError(SDL_GetError());
        } else {
            const PixelRows from{static_cast<std::uint8_t*>(picture->pixels), picture->w, picture->h,
                                 picture->pitch};
            const PixelRows to{static_cast<std::uint8_t*>(target->pixels), target->w, target->h,
                               target->pitch};
            for (auto _ : state) {
                SDL_RenderFlush(shown.renderer);
                stretchNearest(from, to);
                SDL_RenderPresent(shown.renderer);
            }
        }
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
BENCHMARK(BM_WindowPass_SdlStretchNoClear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPass_StretchIntoWindowSurface)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPass_AsViewer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPass_FramebufferAcceleration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPass_24BitTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPass_ClearAndPresentOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPass_StretchOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPass_WindowSizedTexture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WindowPass_WindowSizedCopyNoClear)->Unit(benchmark::kMicrosecond);

}  // namespace
