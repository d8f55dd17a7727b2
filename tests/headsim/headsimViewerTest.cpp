// The built viewer against the built headsim: the viewer takes the head's first frame and
// its distance from the line headsim prints, as it would from the real head, and headsim
// sees the viewer close the line when it ends.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "Child.h"
#include "TempDir.h"
#include "lineReader.h"

using namespace std::chrono_literals;

// Each case starts a head behind a link in a fresh directory and waits for its first output line,
// by which time the link exists, before it starts the viewer on that link. The viewer has to
// report the opened line and, directly after it, the distance of the first frame; for the ramp
// 1000:2000:500 that is 1000. SIGTERM then has to end the viewer with status 0. The head is kept
// running until it has reported the closed line, because that message can only come from a head
// that outlives its reader, and is stopped last.
TEST(headsimViewer, TheViewerTakesTheFirstFrameAndItsDistance) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string distance;
    };
    const Case cases[] = {
        {"defaults", {}, "250"},
        {"frames back to back, a ramp", {"--fps", "0", "--ramp", "1000:2000:500"}, "1000"},
        {"large writes", {"--fps", "0", "--distance", "65535", "--chunk", "4096"}, "65535"},
        {"a pause before each short trailer",
         {"--trailer-delay", "200", "--distance", "4321", "--records", "2"},
         "4321"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string link = (dir.path() / "ttyACM0").string();
        std::vector<std::string> args{HEADSIM_BINARY, "--link", link};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Child head(args);
        ASSERT_TRUE(head.waitForOut("\n", 60s)) << head.err();

        Child viewer({MAIN_BINARY, "-p", link}, dir.path(),
                     {{"DISPLAY", std::nullopt},
                      {"WAYLAND_DISPLAY", std::nullopt},
                      {"SDL_VIDEODRIVER", std::nullopt}});
        // One string across both lines, so a distance counts only when nothing is printed between
        // it and the opening.
        std::string first = "OPENED!\n Distance: " + c.distance + "  mm\n";
        EXPECT_TRUE(viewer.waitForOut(first, 60s)) << viewer.out() << viewer.err();
        viewer.signal(SIGTERM);
        EXPECT_EQ(viewer.wait(30s), 0) << viewer.err();
        EXPECT_TRUE(viewer.out().starts_with("Serial port: " + link +
                                             "\nPrint raw data: false\nSave images: false\n"
                                             "successfully opened stream"));
        EXPECT_NE(viewer.out().find(first), std::string::npos);
        EXPECT_EQ(viewer.err().find("Error"), std::string::npos) << viewer.err();

        EXPECT_TRUE(head.waitForOut("headsim: reader closed the line; waiting for it to reopen\n", 5s));
        head.signal(SIGTERM);
        EXPECT_EQ(head.wait(30s), 0);
        EXPECT_EQ(head.err(), "");
    }
}
