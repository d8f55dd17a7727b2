// The event and render loop, alone and with frames converted on a second thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "SdlFixture.h"
#include "frames/testFrames.h"
#include "waiting.h"

namespace {

void pushEvent(Uint32 type) {
    SDL_Event event{};
    event.type = type;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

bool queued(Uint32 type) {
    SDL_PumpEvents();
    return SDL_HasEvent(type) == SDL_TRUE;
}

class WindowLoop : public DisplayTest {};

TEST_P(WindowLoop, QuitAlreadySetReturnsWithoutPollingOrDrawing) {
    // Something on screen that a pass would clear away.
    {
        std::lock_guard<std::mutex> lock(display.textureMutex);
        SDL_SetRenderDrawColor(display.renderer, 255, 0, 0, 255);
        SDL_RenderClear(display.renderer);
        SDL_RenderPresent(display.renderer);
        SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    }
    display.vectorToTexture(&t2, false);
    pushEvent(SDL_USEREVENT);

    std::atomic<bool> quit{true};
    EXPECT_EQ(display.windowLoop(&quit), 0);
    EXPECT_TRUE(quit);
    EXPECT_TRUE(queued(SDL_USEREVENT));
    Picture picture = windowPicture();
    Rgb corner = picture.at(0, 0);
    EXPECT_TRUE(corner.r == 255 && corner.g == 0 && corner.b == 0);
}

// A quit event anywhere in the queue ends the loop after the pass that drained it, and that
// pass still draws.
TEST_P(WindowLoop, QueuedQuitEndsTheLoopAfterOneDrawnPass) {
    for (int i = 0; i < 3; ++i) {
        display.vectorToTexture(&t1, false);
    }
    display.vectorToTexture(&t2, false);
    pushEvent(SDL_USEREVENT);
    pushEvent(SDL_QUIT);
    pushEvent(SDL_USEREVENT + 1);

    std::atomic<bool> quit{false};
    EXPECT_EQ(display.windowLoop(&quit), 0);
    EXPECT_TRUE(quit);
    EXPECT_FALSE(queued(SDL_USEREVENT));
    EXPECT_FALSE(queued(SDL_USEREVENT + 1));
    EXPECT_FALSE(queued(SDL_QUIT));
    expectBars(windowPicture(), t2Bars);
}

// The live arrangement: the loop on the thread that opened the window, conversions on a worker
// without a pause; the conversions get their turn, and the last one reaches the screen.
TEST_P(WindowLoop, WorkerConversionsGetTheLockAndReachTheScreen) {
    for (int i = 0; i < 3; ++i) {
        display.vectorToTexture(&t1, false);
    }
    log.clear();

    constexpr int conversions = 200;
    std::atomic<bool> quit{false};
    std::atomic<bool> converted{false};
    std::thread worker([&] {
        for (int i = 0; i < conversions; ++i) {
            display.vectorToTexture(i % 2 == 0 ? &t1 : &t2, false);
        }
        converted = true;
        // Closing the window the way a user does: the pass that drains this event comes after
        // the last conversion, so it draws t2.
        SDL_Event event{};
        event.type = SDL_QUIT;
        SDL_PushEvent(&event);
    });
    // Ends the loop if the conversions never finish, so the test fails instead of hanging.
    std::thread watchdog([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!quit && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        quit = true;
    });

    EXPECT_EQ(display.windowLoop(&quit), 0);
    const bool finishedInTime = converted.load();
    watchdog.join();
    worker.join();

    ASSERT_TRUE(finishedInTime) << "the conversions did not get the lock within 20 s";
    EXPECT_TRUE(log.messages().empty()) << ::testing::PrintToString(log.messages());
    EXPECT_EQ(display.currentTextureIndex, (3 + conversions) % 3);
    expectBars(windowPicture(), t2Bars);
    if (xvfb) {
        SCOPED_TRACE("on the X server's screen");
        std::optional<Picture> screen = XvfbServer::screenshot();
        if (screen) {
            expectBars(*screen, t2Bars);
        }
    }
}

// The loop draws only when there is something new to show: a picture painted straight into the
// window stays there until a conversion announces a new picture or the window asks to be drawn
// again. The loop runs on this thread; the checks on a second one, which closes the window at
// the end or as soon as a check fails.
TEST_P(WindowLoop, DrawsOnlyForANewPictureOrAWindowThatNeedsIt) {
    for (int i = 0; i < 3; ++i) {
        display.vectorToTexture(&t1, false);
    }
    auto shows = [&](const std::array<Rgb, 8>& bars) {
        return eventually([&] { return showsBars(windowPicture(), bars); }, std::chrono::seconds(5),
                          std::chrono::milliseconds(5));
    };
    auto paintRed = [&] {
        std::lock_guard<std::mutex> lock(display.textureMutex);
        SDL_SetRenderDrawColor(display.renderer, 255, 0, 0, 255);
        SDL_RenderClear(display.renderer);
        SDL_RenderPresent(display.renderer);
        SDL_SetRenderDrawColor(display.renderer, 0, 0, 0, 255);
    };
    auto stillRed = [&] {
        Rgb corner = windowPicture().at(0, 0);
        return corner.r == 255 && corner.g == 0 && corner.b == 0;
    };
    // Events that ask for nothing (the pointer moving over the window), each taken by the loop before the
    // next is pushed, while this thread holds the display lock: a pass that drew would wait for the lock and
    // take no more events, so the last one taken shows that the passes before it did not draw.
    auto passesWithoutDrawing = [&] {
        std::lock_guard<std::mutex> lock(display.textureMutex);
        for (int i = 0; i < 3; ++i) {
            pushEvent(SDL_MOUSEMOTION);
            if (!eventually([] { return SDL_HasEvent(SDL_MOUSEMOTION) == SDL_FALSE; })) return false;
        }
        return true;
    };
    std::string failure;
    std::thread checks([&] {
        if (!shows(t1Bars)) {
            failure = "the first pass did not draw the current picture";
        } else if (paintRed(), !passesWithoutDrawing() || !stillRed()) {
            failure = "an unchanged picture was drawn again";
        } else if (display.vectorToTexture(&t2, false), !shows(t2Bars)) {
            failure = "a new picture was not drawn";
        } else {
            paintRed();
            SDL_Event exposed{};
            exposed.type = SDL_WINDOWEVENT;
            exposed.window.event = SDL_WINDOWEVENT_EXPOSED;
            exposed.window.windowID = SDL_GetWindowID(display.window);
            SDL_PushEvent(&exposed);
            if (!shows(t2Bars)) failure = "an exposed window was not drawn again";
        }
        SDL_Event close{};
        close.type = SDL_QUIT;
        SDL_PushEvent(&close);
    });
    std::atomic<bool> quit{false};
    EXPECT_EQ(display.windowLoop(&quit), 0);
    checks.join();
    EXPECT_EQ(failure, "");
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowLoop, ::testing::ValuesIn(videoDrivers), driverName);

}  // namespace
