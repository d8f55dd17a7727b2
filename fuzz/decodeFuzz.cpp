// The decode path, vectorToTexture, on arbitrary bytes, with SDL's dummy video driver and the
// viewer's own window and renderer.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "display/Displayer.h"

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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Displayer& displayer = display();
    std::vector<unsigned char> frame(data, data + size);
    displayer.vectorToTexture(&frame, false);
    if (displayer.surface != nullptr || displayer.frameStream != nullptr) {
        std::fprintf(stderr, "decode fuzz: a conversion left its surface or stream behind\n");
        std::abort();
    }
    return 0;
}
