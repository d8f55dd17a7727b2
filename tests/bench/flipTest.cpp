// The texture flipper: in memory under the dummy driver, and as the bench flip set-up in a real
// window on Xvfb.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "Child.h"
#include "SdlFixture.h"
#include "XWindow.h"
#include "bench/benchLoops.h"
#include "screenWatch.h"
#include "waiting.h"

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {
Displayer* watched = nullptr;
// Set on the flipper's thread by its first conversion, read after it (see firstConversion).
std::atomic<bool> sawFirst{false};
bool nothingBefore = false, t2First = false;

// Called by SDL_PushEvent on the flipper's thread, which waits here: its first conversion has
// just made a slot current and announces it.
int firstConversion(void*, SDL_Event* event) {
    if (event->type != watched->newPictureEventType() || sawFirst) return 0;
    std::lock_guard<std::mutex> lock(watched->textureMutex);
    int current = watched->currentTextureIndex;
    nothingBefore = watched->conversions() == 1;
    for (int slot = 0; slot < 3; ++slot) {
        nothingBefore = nothingBefore && (slot == current) == (watched->textureSlots[slot] != nullptr);
    }
    SDL_RenderCopy(watched->renderer, watched->textureSlots[current], nullptr, nullptr);
    t2First = showsBars(rendererPicture(watched->renderer), t2Bars);
    sawFirst = true;
    return 0;
}

// Runs in a process of its own, since the flipper never ends: exits with 0 when the flipper
// converted t2 before anything else and then shows t1 and t2 in turn, else says what it saw.
[[noreturn]] void flipAndWatch() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    static Displayer display;
    if (display.createWindow() != 0 || display.renderWindow() != 0) {
        std::fprintf(stderr, "no window: %s\n", SDL_GetError());
        std::_Exit(2);
    }
    watched = &display;
    SDL_AddEventWatch(firstConversion, nullptr);
    std::thread(windowFlipThread, &display).detach();
    if (!eventually([] { return sawFirst.load(); }, std::chrono::seconds(5), std::chrono::milliseconds(1))) {
        std::fprintf(stderr, "the flipper never converted\n");
        std::_Exit(3);
    }

    // Then the window shows both pictures in turn, drawn as the render loop does: when a
    // conversion announces a new picture.
    bool sawT1 = false, sawT2 = false;
    std::atomic<bool> quit{false};
    auto deadline = Clock::now() + 30s;
    while (!(sawT1 && sawT2) && Clock::now() < deadline) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100) != 1 || !display.dispatchEvent(event, &quit)) continue;
        std::lock_guard<std::mutex> drawing(display.textureMutex);
        SDL_RenderCopy(display.renderer, display.textureSlots[display.currentTextureIndex], nullptr, nullptr);
        Picture picture = rendererPicture(display.renderer);
        sawT1 = sawT1 || showsBars(picture, t1Bars);
        sawT2 = sawT2 || showsBars(picture, t2Bars);
    }
    std::fprintf(stderr, "nothing before: %d, t2 first: %d, then t1: %d, t2: %d\n", nothingBefore, t2First,
                 sawT1, sawT2);
    std::_Exit(nothingBefore && t2First && sawT1 && sawT2 ? 0 : 1);
}
}  // namespace

TEST(FlipThroughTextures, ConvertsT2FirstThenShowsBothInTurn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(flipAndWatch(), ::testing::ExitedWithCode(0), "t2 first: 1");
}

TEST(BenchFlip, EndsWithStatusZeroWhenStopped) {
    struct Case {
        const char* name;
        bool realWindow;   // on Xvfb, else in memory under the dummy driver
        bool closeWindow;  // else Ctrl-C
    };
    const Case cases[] = {
        {"window closed", true, true},
        {"Ctrl-C with the window up", true, false},
        {"Ctrl-C without a display", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<XvfbServer> xvfb;
        if (c.realWindow) {
            if (!XvfbServer::installed())
                GTEST_SKIP() << "Xvfb is not installed: no X server for a real window";
            xvfb = std::make_unique<XvfbServer>();
        }
        Child flip({BENCH_BINARY, "flip"}, {},
                   {{"SDL_VIDEODRIVER", c.realWindow ? std::nullopt : std::optional<std::string>("dummy")}});
        if (c.realWindow) {
            // Both pictures come up in turn on the screen.
            EXPECT_TRUE(screenHasShown({t1Bars, t2Bars})) << flip.err();
        } else {
            std::this_thread::sleep_for(300ms);  // let it flip a while
        }
        if (c.closeWindow) {
            auto deadline = Clock::now() + 30s;
            while (!closeWindowNamed("Profilometer View") && Clock::now() < deadline) {
                std::this_thread::sleep_for(20ms);
            }
        } else {
            flip.signal(SIGINT);
        }
        EXPECT_EQ(flip.wait(30s), 0) << flip.err();
        // Only the first two conversions find slots still empty, as at the viewer's start-up.
        EXPECT_EQ(flip.err().find("Failed to load image"), std::string::npos) << flip.err();
        EXPECT_LE(countOf(flip.err(), "Failed to create texture"), 2u) << flip.err();
    }
}

TEST(BenchFlip, WithoutAnyWindowSaysSoAndEndsWithStatusOne) {
    RunResult result = run({"/usr/bin/env", "SDL_VIDEODRIVER=nosuchdriver", BENCH_BINARY, "flip"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("bench flip: no window to flip the textures in"), std::string::npos)
        << result.err;
}
