// The live window's opt-in features on a real X server with the simulated head, seen as a user
// sees them: the overlay, the letterboxed picture, and the keys Space and S typed into the
// focused window under a window manager.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

#include "Child.h"
#include "Pty.h"
#include "SdlFixture.h"
#include "TempDir.h"
#include "XWindow.h"
#include "expected.h"
#include "frames/testFrames.h"
#include "heldHead.h"
#include "screenWatch.h"
#include "waiting.h"
#include "windowManager.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
const char* const title = "Profilometer View";

Picture crop(const Picture& picture, int x, int y, int width, int height) {
    Picture part;
    part.width = width;
    part.height = height;
    for (int row = y; row < y + height; ++row) {
        const auto begin = picture.pixels.begin() + row * picture.width + x;
        part.pixels.insert(part.pixels.end(), begin, begin + width);
    }
    return part;
}

bool isBlack(Rgb colour) { return colour.r < 16 && colour.g < 16 && colour.b < 16; }

// Which of the two built-in frames the screen shows, if either.
const std::vector<unsigned char>* frameShown(const Picture& screen) {
    if (showsBars(screen, t1Bars)) return &t1;
    if (showsBars(screen, t2Bars)) return &t2;
    return nullptr;
}

class LiveFeatures : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed: no X server for a real window";
        xvfb = std::make_unique<XvfbServer>();
        for (const auto& [folder, frames] : {std::pair{"t2", std::vector{&t2}}, {"both", {&t1, &t2}}}) {
            fs::create_directory(dir.path() / folder);
            char name = 'a';
            for (const auto* frame : frames) {
                std::ofstream(dir.path() / folder / (std::string(1, name++) + ".jpg"), std::ios::binary)
                    .write(reinterpret_cast<const char*>(frame->data()),
                           static_cast<std::streamsize>(frame->size()));
            }
        }
        fs::create_directory(cwd());
    }

    // Keys go to the focused window, which takes a window manager.
    void withWindowManager() {
        if (!WindowManager::installed()) GTEST_SKIP() << "openbox, wmctrl or xdotool is missing";
        manager = std::make_unique<WindowManager>();
    }

    fs::path cwd() const { return dir.path() / "cwd"; }

    std::unique_ptr<Child> startHead(std::vector<std::string> args) {
        args.insert(args.begin(), {HEADSIM_BINARY, "--link", (dir.path() / "ttyHEAD").string()});
        return std::make_unique<Child>(args);
    }

    // On `head`'s line, held until the viewer is ready: a head of one frame would lose it.
    std::unique_ptr<Child> startViewer(Child& head, std::vector<std::string> switches) {
        std::vector<std::string> args{MAIN_BINARY, "-p", (dir.path() / "ttyHEAD").string()};
        args.insert(args.end(), switches.begin(), switches.end());
        auto viewer = startHeld(head, args, cwd(), Child::Environment{{"SDL_VIDEODRIVER", std::nullopt}});
        EXPECT_TRUE(viewer->waitForOut(" Distance: ", 60s)) << viewer->err();
        return viewer;
    }

    void closeWindow(Child& viewer) {
        EXPECT_TRUE(eventually([] { return closeWindowNamed(title); }, 60s, 20ms));
        EXPECT_EQ(viewer.wait(60s), 0) << viewer.err();
    }

    // Freezes the alternating t1/t2 stream (10 frames a second) with Space; gives the frame the
    // frozen screen shows, once five screenshots in half a second have shown the same one.
    const std::vector<unsigned char>* freeze() {
        EXPECT_TRUE(screenHasShown({t1Bars, t2Bars})) << "both frames come up in turn";
        EXPECT_TRUE(pressKeys(title, "space"));
        const std::vector<unsigned char>* last = nullptr;
        int same = 0;
        for (auto deadline = Clock::now() + 60s; same < 5 && Clock::now() < deadline;) {
            std::optional<Picture> screen = XvfbServer::screenshot();
            const std::vector<unsigned char>* shown = screen ? frameShown(*screen) : nullptr;
            same = shown != nullptr && shown == last ? same + 1 : 1;
            last = shown;
            std::this_thread::sleep_for(100ms);
        }
        return same >= 5 ? last : nullptr;
    }

    TempDir dir;
    std::unique_ptr<XvfbServer> xvfb;
    std::unique_ptr<WindowManager> manager;
};
}  // namespace

TEST_F(LiveFeatures, TheOverlayShowsTheDistanceAndFollowsIt) {
    auto head = startHead({"--frames", (dir.path() / "t2").string(), "--fps", "3", "--ramp", "100:900:400"});
    auto viewer = startViewer(*head, {"--osd"});
    // The large distance sits at the top left over a dark box; the picture goes on around it.
    const int x = 25, y = 25, width = 200, height = 60;
    std::set<std::vector<std::uint32_t>> readouts;
    auto deadline = Clock::now() + 60s;
    while (readouts.size() < 3 && Clock::now() < deadline) {
        std::optional<Picture> screen = XvfbServer::screenshot();
        ASSERT_TRUE(screen);
        if (!showsBars(*screen, t2Bars)) continue;
        Picture readout = crop(*screen, x, y, width, height);
        int dark = 0, white = 0;
        for (int i = 0; i < width * height; ++i) {
            Rgb colour{static_cast<int>(readout.pixels[i] >> 16 & 0xff),
                       static_cast<int>(readout.pixels[i] >> 8 & 0xff),
                       static_cast<int>(readout.pixels[i] & 0xff)};
            dark += colour.r > 60 && colour.r < 200 ? 1 : 0;
            white += colour.r > 240 && colour.g > 240 && colour.b > 240 ? 1 : 0;
        }
        // t2's first bar is red: grey box and white digits over it are the overlay's.
        ASSERT_GT(dark, width * height / 4) << "the readout's box";
        ASSERT_GT(white, 200) << "the readout's digits";
        readouts.insert(readout.pixels);
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(readouts.size(), 3u) << "100, 500 and 900 mm each look different";
    EXPECT_EQ(viewer->err().find("No overlay"), std::string::npos) << viewer->err();
    closeWindow(*viewer);
}

TEST_F(LiveFeatures, TheOverlayTellsOfASilentHeadWithoutAnotherFrame) {
    // One frame, then nothing: only the overlay's own redraws can change the window.
    auto head = startHead({"--frames", (dir.path() / "t2").string(), "--count", "1", "--linger", "60"});
    auto viewer = startViewer(*head, {"--osd"});
    const auto counters = [] {
        std::optional<Picture> screen = XvfbServer::screenshot();
        return screen ? crop(*screen, 20, 110, 220, 200).pixels : std::vector<std::uint32_t>{};
    };
    ASSERT_TRUE(screenHasShown({t2Bars}));
    std::this_thread::sleep_for(300ms);
    const std::vector<std::uint32_t> streaming = counters();
    // "1 fps" turns to "0 fps" after a second, "streaming" to "no frame for 2 s" after two.
    EXPECT_TRUE(eventually([&] { return counters() != streaming; }, 60s, 100ms));
    closeWindow(*viewer);
}

TEST_F(LiveFeatures, KeepAspectLetterboxesA4To3Frame) {
    auto head = startHead({"--frames", (dir.path() / "t2").string(), "--fps", "10"});
    auto viewer = startViewer(*head, {"--keep-aspect"});
    // 128 x 96 in 1920 x 1080: 1440 x 1080 from x = 240, black bars on the left and right.
    ASSERT_TRUE(eventually(
        [] {
            std::optional<Picture> screen = XvfbServer::screenshot();
            return screen && showsBars(crop(*screen, 240, 0, 1440, 1080), t2Bars);
        },
        60s, 20ms));
    std::optional<Picture> screen = XvfbServer::screenshot();
    ASSERT_TRUE(screen);
    expectBars(crop(*screen, 240, 0, 1440, 1080), t2Bars);
    for (int x : {0, 120, 236, 1684, 1800, 1919}) {
        for (int y : {0, 540, 1079}) {
            EXPECT_TRUE(isBlack(screen->at(x, y))) << "bar at (" << x << ", " << y << ")";
        }
    }
    closeWindow(*viewer);
}

TEST_F(LiveFeatures, SpaceFreezesThePictureWhileTheDistanceLinesGoOn) {
    withWindowManager();
    auto head =
        startHead({"--frames", (dir.path() / "both").string(), "--fps", "10", "--ramp", "100:60000:10"});
    auto viewer = startViewer(*head, {"--fullscreen"});
    const std::vector<unsigned char>* frozen = freeze();
    ASSERT_NE(frozen, nullptr) << "a frame is on screen";
    const std::size_t linesBefore = countOf(viewer->out(), " Distance: ");
    for (auto deadline = Clock::now() + 60s;
         countOf(viewer->out(), " Distance: ") < linesBefore + 10 && Clock::now() < deadline;) {
        std::optional<Picture> screen = XvfbServer::screenshot();
        ASSERT_TRUE(screen && frameShown(*screen) == frozen) << "the frozen picture stays";
        viewer->waitForOut("\x01", 20ms);  // takes in the distance lines meanwhile
    }
    EXPECT_GE(countOf(viewer->out(), " Distance: "), linesBefore + 10) << "frames still come in";

    ASSERT_TRUE(pressKeys(title, "space"));
    EXPECT_TRUE(screenHasShown({frozen == &t1 ? t2Bars : t1Bars})) << "Space again shows the newest";
    closeWindow(*viewer);
}

TEST_F(LiveFeatures, SSavesTheVeryBytesOnScreenUnderNewNames) {
    withWindowManager();
    auto head =
        startHead({"--frames", (dir.path() / "both").string(), "--fps", "10", "--ramp", "100:60000:10"});
    auto viewer = startViewer(*head, {"--fullscreen", "--osd"});
    const std::vector<unsigned char>* frozen = freeze();
    ASSERT_NE(frozen, nullptr) << "a frame is on screen";
    ASSERT_TRUE(pressKeys(title, "s"));
    ASSERT_TRUE(viewer->waitForOut("Snapshot saved as ", 60s)) << viewer->err();
    ASSERT_TRUE(pressKeys(title, "s"));
    ASSERT_TRUE(eventually(
        [&] {
            viewer->waitForOut("\x01", 20ms);  // takes in what the viewer printed meanwhile
            return countOf(viewer->out(), "Snapshot saved as ") == 2;
        },
        60s))
        << viewer->out();

    std::set<std::string> names;
    const std::string lead = "Snapshot saved as ";
    for (std::size_t at = viewer->out().find(lead); at != std::string::npos;
         at = viewer->out().find(lead, at + 1)) {
        const std::size_t start = at + lead.size();
        const std::string name = viewer->out().substr(start, viewer->out().find('\n', start) - start);
        SCOPED_TRACE(name);
        names.insert(name);
        // snapshot_2026-12-22_09-30-15.123_250_mm.jpg: the local date and time, then the distance.
        ASSERT_TRUE(name.starts_with("snapshot_") && name.ends_with("_mm.jpg"));
        EXPECT_EQ(name.find_first_not_of("0123456789-_.", 9), name.size() - 6) << "date, time and distance";
        EXPECT_EQ(contentOf(cwd() / name), *frozen);
        // The stream alternates t1 and t2 from 100 mm up in steps of 10: the name's distance is
        // the frozen frame's.
        const std::string number = name.substr(0, name.size() - 7);
        const int distance = std::stoi(number.substr(number.rfind('_') + 1));
        EXPECT_EQ((distance - 100) / 10 % 2 == 0 ? &t1 : &t2, frozen) << distance;
    }
    EXPECT_EQ(names.size(), 2u) << viewer->out();
    EXPECT_EQ(std::distance(fs::directory_iterator(cwd()), fs::directory_iterator()), 2);
    closeWindow(*viewer);
}

// Before the head's first frame the window shows the start-up picture, which is no reading: S
// saves nothing then, and says so.
TEST_F(LiveFeatures, SBeforeAnyFrameSavesNothing) {
    withWindowManager();
    Pty silentHead;
    auto viewer =
        std::make_unique<Child>(std::vector<std::string>{MAIN_BINARY, "-p", silentHead.slavePath(), "--osd"},
                                cwd(), Child::Environment{{"SDL_VIDEODRIVER", std::nullopt}});
    ASSERT_TRUE(viewer->waitForOut("OPENED!", 60s)) << viewer->err();
    ASSERT_TRUE(eventually([] { return pressKeys(title, "s"); }, 60s, 100ms));
    EXPECT_TRUE(viewer->waitForErr("No snapshot: no frame from the head is on screen yet", 60s))
        << viewer->err();
    EXPECT_EQ(std::distance(fs::directory_iterator(cwd()), fs::directory_iterator()), 0);
    closeWindow(*viewer);
}

namespace {
bool windowIsFullscreen() {
    RunResult state = run({"/usr/bin/xprop", "-name", title, "_NET_WM_STATE"});
    return state.status == 0 && state.out.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
}
}  // namespace

// Esc leaves fullscreen and goes on showing frames, as in the common players; Q ends the run as
// the window's close does, whether frames come or the head has sent none yet.
TEST_F(LiveFeatures, EscLeavesFullscreenAndQQuits) {
    withWindowManager();
    if (access("/usr/bin/xprop", X_OK) != 0) GTEST_SKIP() << "xprop is missing";
    auto head = startHead({"--frames", (dir.path() / "t2").string(), "--fps", "10"});
    auto viewer = startViewer(*head, {"--fullscreen"});
    ASSERT_TRUE(eventually(windowIsFullscreen, 20s, 100ms)) << "--fullscreen starts fullscreen";
    ASSERT_TRUE(pressKeys(title, "Escape"));
    EXPECT_TRUE(eventually([] { return !windowIsFullscreen(); }, 20s, 100ms)) << "Esc leaves fullscreen";
    const std::size_t lines = countOf(viewer->out(), " Distance: ");
    EXPECT_TRUE(viewer->waitForOutCount(" Distance: ", lines + 5, 20s)) << "Esc does not end the run";
    ASSERT_TRUE(pressKeys(title, "q"));
    EXPECT_EQ(viewer->wait(30s), 0) << viewer->err();
}

TEST_F(LiveFeatures, QQuitsBeforeTheFirstFrame) {
    withWindowManager();
    Pty silentHead;
    Child viewer({MAIN_BINARY, "-p", silentHead.slavePath()}, cwd(),
                 Child::Environment{{"SDL_VIDEODRIVER", std::nullopt}});
    ASSERT_TRUE(viewer.waitForOut("OPENED!", 20s)) << viewer.err();
    ASSERT_TRUE(eventually([] { return pressKeys(title, "q"); }, 20s, 100ms));
    EXPECT_EQ(viewer.wait(30s), 0) << viewer.err();
}

// A window started without a terminal, as from the menu, says why it shows no picture: the
// overlay's link line names the device, the reason and that the viewer goes on trying. Read off
// the screen as a user reads it, by OCR.
TEST_F(LiveFeatures, TheOverlaySaysWhyTheDeviceDoesNotOpen) {
    const std::string device = "/dev/no-such-head";
    ASSERT_FALSE(fs::exists(device));
    if (!fs::exists("/usr/bin/tesseract") || !fs::exists("/usr/bin/import")) {
        GTEST_SKIP() << "tesseract or ImageMagick's import is missing";
    }
    Child viewer({MAIN_BINARY, "-p", device, "--osd"}, cwd(),
                 Child::Environment{{"SDL_VIDEODRIVER", std::nullopt}});
    ASSERT_TRUE(viewer.waitForErr("Failed to open CDC device file", 20s)) << viewer.err();
    // The overlay's lines at the top left.
    const fs::path shot = dir.path() / "overlay.png";
    const std::string read =
        "import -window root -crop 1600x340+0+0 +repage \"$0\" && "
        "tesseract \"$0\" stdout 2>/dev/null";
    std::string text;
    const bool said = eventually(
        [&] {
            RunResult ocr = run({"/bin/sh", "-c", read, shot.string()}, 60s);
            text.clear();
            for (char c : ocr.out) {
                if (c == '\n' || c == ' ') {
                    if (!text.empty() && text.back() != ' ') text += ' ';
                } else {
                    text += c;
                }
            }
            return text.find(device) != std::string::npos &&
                   text.find("No such file or directory") != std::string::npos &&
                   text.find("still trying") != std::string::npos;
        },
        60s, 200ms);
    EXPECT_TRUE(said) << "read: " << text;
    closeWindow(viewer);
}
