// The render loop's own wake on X: what ends its wait, on a real window of each video driver.
#include <gtest/gtest.h>
#include <poll.h>

#include <thread>

#include "SdlFixture.h"
#include "os/StopSignal.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names in the headers above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

// Long enough that a wait which ends by its timeout instead of the cause fails the test.
constexpr int longWait = 20000;

// Waits as the loop does, taking in what the new window still sends (its mapping, exposures)
// in between, until something other than the window's events ends a wait.
LoopWake::Ended waitPastWindowEvents(const LoopWake& wake, int stopFd) {
    for (int i = 0; i < 1000; ++i) {
        const LoopWake::Ended ended = wake.wait(stopFd, longWait);
        if (ended != LoopWake::Ended::windowEvents) return ended;
        SDL_PumpEvents();
    }
    return LoopWake::Ended::windowEvents;
}

class LoopWakeTest : public DisplayTest {};

TEST_P(LoopWakeTest, EndsForAWakeAStopOrEventsXlibHasAlreadyRead) {
    std::unique_ptr<LoopWake> wake = LoopWake::forWindow(display.window);
    if (std::string(GetParam()) != "x11") {
        EXPECT_EQ(wake, nullptr) << "off X the loop waits in SDL's event wait";
        return;
    }
    ASSERT_NE(wake, nullptr);

    {
        SCOPED_TRACE("a wake from another thread, given before the wait and during it");
        wake->wake();
        EXPECT_EQ(waitPastWindowEvents(*wake, -1), LoopWake::Ended::woken);
        std::thread waker([&] { wake->wake(); });
        EXPECT_EQ(waitPastWindowEvents(*wake, -1), LoopWake::Ended::woken);
        waker.join();
    }
    {
        SCOPED_TRACE("the stop");
        StopSignal stop;
        ASSERT_EQ(stop.failure(), "");
        std::thread stopper([&] { stop.request(); });
        EXPECT_EQ(waitPastWindowEvents(*wake, stop.fd()), LoopWake::Ended::stopped);
        stopper.join();
    }
    {
        SCOPED_TRACE("an event that a reply's read took into Xlib's queue, off the descriptor");
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(display.window, &info));
        Display* x = info.info.x11.display;
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = info.info.x11.window;
        message.xclient.format = 8;
        SDL_PumpEvents();
        XSendEvent(x, info.info.x11.window, False, NoEventMask, &message);
        XSync(x, False);  // the server answers after it has sent the event back to this client
        ASSERT_GT(XEventsQueued(x, QueuedAlready), 0);
        pollfd connection{ConnectionNumber(x), POLLIN, 0};
        ASSERT_EQ(poll(&connection, 1, 0), 0) << "the event is to be in Xlib's queue alone";
        EXPECT_EQ(wake->wait(-1, longWait), LoopWake::Ended::windowEvents);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, LoopWakeTest, ::testing::ValuesIn(videoDrivers), driverName);

}  // namespace
