// --no-window on a machine with a desktop session: the display is there, yet no window opens,
// and every frame is received as without a display.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "Child.h"
#include "Pty.h"
#include "SdlFixture.h"
#include "testStream.h"
#include "waiting.h"
#include "windowManager.h"

using namespace std::chrono_literals;

TEST(NoWindow, OpensNoWindowOnADisplayAndReceivesEveryFrame) {
    if (!XvfbServer::installed() || !WindowManager::installed()) {
        GTEST_SKIP() << "Xvfb or xdotool is not installed: no display to stay off";
    }
    XvfbServer xvfb;
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        bool window;
    };
    // The first case shows that a window on this display would be found.
    const Case cases[] = {{"without --no-window", {}, true}, {"with --no-window", {"--no-window"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty head;
        std::vector<std::string> args{MAIN_BINARY, "-p", head.slavePath()};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        Child viewer(args, {}, {{"SDL_VIDEODRIVER", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
        ASSERT_TRUE(viewer.waitForOut("OPENED!\n", 20s)) << viewer.err();
        std::string expected;
        for (int i = 0; i < 6; ++i) {
            head.write(concat({sampleFrame(1200 + 50 * i, i), trailer(300 + i)}));
            expected += " Distance: " + std::to_string(300 + i) + "  mm\n";
            ASSERT_TRUE(viewer.waitForOut(expected, 20s)) << viewer.out() << viewer.err();
        }
        // The window, if any, was made before the device was opened: by now it is there.
        if (c.window) {
            EXPECT_TRUE(eventually([] { return windowShown("Profilometer View"); }, 20s, 50ms))
                << viewer.err();
        } else {
            EXPECT_FALSE(windowShown("Profilometer View"));
            EXPECT_EQ(viewer.err().find("No window"), std::string::npos) << viewer.err();
        }
        viewer.signal(SIGTERM);
        EXPECT_EQ(viewer.wait(20s), 0) << viewer.err();
        EXPECT_TRUE(viewer.out().ends_with("OPENED!\n" + expected)) << viewer.out();
    }
}
