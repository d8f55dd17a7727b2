// A recording played as a user plays it: mpv on an X server, its screen read back with OCR,
// shows the picture with its distance under it, without being asked for the subtitles.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "Child.h"
#include "SdlFixture.h"
#include "TempDir.h"
#include "expected.h"
#include "recordingTools.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(RecordPlay, MpvShowsTheDistanceUnderThePicture) {
    if (std::string(MPV_BINARY).empty() || std::string(TESSERACT_BINARY).empty() ||
        !XvfbServer::installed()) {
        GTEST_SKIP() << "mpv, tesseract or Xvfb is not installed";
    }
    TempDir dir;
    madeFrames(dir.path() / "frames", 2, "640x480", "color=c=0x204060");
    const std::string link = (dir.path() / "ttyACM0").string();
    Child head({HEADSIM_BINARY, "--link", link, "--frames", (dir.path() / "frames").string(), "--distance",
                "412", "--count", "45"});
    ASSERT_TRUE(head.waitForOut("streaming on", 20s)) << head.err();
    {
        Child viewer({MAIN_BINARY, "-p", link, "--csv", "run.csv", "--record", "run.mkv"}, dir.path(),
                     withoutDisplay);
        ASSERT_TRUE(eventually([&] { return csvRows(dir.path() / "run.csv").size() >= 45; }, 60s))
            << viewer.err();
        viewer.signal(SIGTERM);
        ASSERT_EQ(viewer.wait(20s), 0) << viewer.err();
    }

    XvfbServer xvfb;
    Child player({MPV_BINARY, "--no-config", "--no-audio", "--vo=x11", "--pause", "--start=1",
                  "--osd-level=0", (dir.path() / "run.mkv").string()});
    // mpv says when its picture is up: the video output made, then its status line, paused.
    // (The frame it pauses at is the one received last before the 1 s, which a busy machine
    // may have received well before it.) Only then is the screen read, as often as it takes.
    ASSERT_TRUE(player.waitForOut("VO: [x11]", 120s)) << player.out() << player.err();
    ASSERT_TRUE(player.waitForErr("(Paused) V: ", 120s)) << player.out() << player.err();
    const fs::path shot = dir.path() / "screen.png";
    std::string read;
    bool shown = eventually(
        [&] {
            run({IMPORT_BINARY, "-window", "root", shot.string()}, 30s);
            // Sparse text: a few words on a screen that is mostly picture and black.
            read = run({TESSERACT_BINARY, shot.string(), "stdout", "--psm", "11"}, 60s).out;
            return read.find("412 mm") != std::string::npos;
        },
        120s, 200ms);
    EXPECT_TRUE(shown) << "OCR read: " << read << "\nmpv: " << player.out() << player.err();
    player.signal(SIGTERM);
    player.wait(20s);
}
