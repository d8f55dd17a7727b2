// The live viewer in a real window on an X server, with the simulated head: what the user sees,
// what gets saved and dumped, and closing the window as a user does.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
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

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
const char* const title = "Profilometer View";

void writeFile(const fs::path& file, const std::vector<unsigned char>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class LiveWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed: no X server for a real window";
        xvfb = std::make_unique<XvfbServer>();
        fs::create_directory(dir.path() / "t1");
        fs::create_directory(dir.path() / "t2");
        fs::create_directory(dir.path() / "both");
        writeFile(dir.path() / "t1" / "a.jpg", t1);
        writeFile(dir.path() / "t2" / "a.jpg", t2);
        writeFile(dir.path() / "both" / "a.jpg", t1);
        writeFile(dir.path() / "both" / "b.jpg", t2);
        fs::create_directory(cwd());
    }

    fs::path link() const { return dir.path() / "ttyHEAD"; }
    fs::path cwd() const { return dir.path() / "cwd"; }
    std::string frames(const char* which) const { return (dir.path() / which).string(); }

    std::unique_ptr<Child> startHead(std::vector<std::string> args) {
        args.insert(args.begin(), {HEADSIM_BINARY, "--link", link().string()});
        auto head = std::make_unique<Child>(args);
        EXPECT_TRUE(head->waitForOut("headsim: streaming on", 60s)) << head->err();
        return head;
    }

    std::unique_ptr<Child> startViewer(std::vector<std::string> switches = {}, std::string device = {}) {
        std::vector<std::string> args{MAIN_BINARY, "-p", device.empty() ? link().string() : device};
        args.insert(args.end(), switches.begin(), switches.end());
        return std::make_unique<Child>(args, cwd(), Child::Environment{{"SDL_VIDEODRIVER", std::nullopt}});
    }
    // On `head`'s line, held until the viewer is ready: a head of a few frames would lose some.
    std::unique_ptr<Child> startViewer(Child& head, std::vector<std::string> switches = {}) {
        std::vector<std::string> args{MAIN_BINARY, "-p", link().string()};
        args.insert(args.end(), switches.begin(), switches.end());
        return startHeld(head, args, cwd(), Child::Environment{{"SDL_VIDEODRIVER", std::nullopt}});
    }

    // Closes the window as a user does; the viewer must then end with status 0, whatever the
    // head goes on doing, and the stop must not show up as a failed read. (An unplugged head
    // may have failed a read earlier: that one is reported by design.) How soon it ends is a
    // timing, measured outside the tests.
    void closeAndExpectEnd(Child& viewer) {
        const std::size_t before = viewer.err().size();
        ASSERT_TRUE(eventually([] { return closeWindowNamed(title); }, 60s, 20ms)) << "no window to close";
        EXPECT_EQ(viewer.wait(60s), 0) << "the close did not end the viewer: " << viewer.err();
        EXPECT_EQ(viewer.err().find("Error in read", before), std::string::npos) << viewer.err();
    }

    TempDir dir;
    std::unique_ptr<XvfbServer> xvfb;
};
}  // namespace

TEST_F(LiveWindow, TheFirstPictureIsTheFirstFrameReceived) {
    // The head sends t2 once and falls silent; the start-up picture is t1.
    auto head = startHead({"--frames", frames("t2"), "--count", "1", "--linger", "60"});
    auto viewer = startViewer(*head);
    ASSERT_TRUE(viewer->waitForOut(" Distance: 250  mm\n", 60s)) << viewer->err();
    auto deadline = Clock::now() + 60s;
    std::optional<Picture> screen;
    while (Clock::now() < deadline && !(screen && showsBars(*screen, t2Bars))) {
        screen = XvfbServer::screenshot();
        ASSERT_FALSE(screen && showsBars(*screen, t1Bars)) << "the start-up picture was shown";
    }
    ASSERT_TRUE(screen && showsBars(*screen, t2Bars));
    expectBars(*screen, t2Bars);
    closeAndExpectEnd(*viewer);
    EXPECT_EQ(viewer->err().find("Failed to"), std::string::npos)
        << "a clean stream reports nothing: " << viewer->err();
}

// A frame that cannot be decoded is reported once, and the picture before it stays on show.
TEST_F(LiveWindow, ABadFrameKeepsThePictureBeforeIt) {
    fs::create_directory(dir.path() / "bad");
    writeFile(dir.path() / "bad" / "a.jpg", t1);
    Bytes noLines = t1;
    noLines[145] = noLines[146] = 0;  // a picture of zero lines: the decoder rejects it
    writeFile(dir.path() / "bad" / "b.jpg", noLines);
    auto head = startHead({"--frames", frames("bad"), "--count", "2", "--linger", "60"});
    auto viewer = startViewer(*head);
    ASSERT_TRUE(viewer->waitForErr("Failed to load image: ", 60s)) << viewer->err();
    // Covered and uncovered again, the window is drawn anew from its current slot: an emptied
    // slot would show as a cleared window, a kept one as the picture before the bad frame.
    auto white = [] {
        std::optional<Picture> screen = XvfbServer::screenshot();
        Rgb middle = screen ? screen->at(screen->width / 2, screen->height / 2) : Rgb{};
        return middle.r == 255 && middle.g == 255 && middle.b == 255;
    };
    ASSERT_TRUE(coverScreenUntil(white, 60s)) << "the covering window did not come up";
    EXPECT_TRUE(screenHasShown({t1Bars})) << "the bad frame blanked the window";
    closeAndExpectEnd(*viewer);
    EXPECT_EQ(countOf(viewer->err(), "Failed to"), 1u) << viewer->err();
}

TEST_F(LiveWindow, SavesAndDumpsEveryWorkerFrame) {
    auto head =
        startHead({"--frames", frames("both"), "--ramp", "100:200:10", "--count", "5", "--linger", "60"});
    auto viewer = startViewer(*head, {"-s", "-r"});
    std::string expected = " Distance: 100  mm\n";
    const std::vector<unsigned char>* sent[] = {&t2, &t1, &t2, &t1};
    for (int i = 0; i < 4; ++i) {
        expected += " Distance: " + std::to_string(110 + 10 * i) + "  mm\n" + dumpOf(*sent[i]);
    }
    ASSERT_TRUE(viewer->waitForOut(expected, 60s)) << viewer->out() << viewer->err();
    EXPECT_TRUE(screenHasShown({t1Bars})) << "the last frame is on show";
    closeAndExpectEnd(*viewer);
    EXPECT_TRUE(viewer->out().ends_with("OPENED!\n" + expected));
    for (int i = 0; i < 4; ++i) {
        fs::path file = cwd() / (std::to_string(i) + "_" + std::to_string(110 + 10 * i) + "_mm.jpg");
        EXPECT_EQ(contentOf(file), *sent[i]) << file;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(cwd()), fs::directory_iterator()), 4);
}

TEST_F(LiveWindow, ClosingEndsItWhileTheHeadStreamsOrIsSilent) {
    struct Case {
        const char* name;
        std::vector<std::string> head;
        // What shows that the worker has taken over from start-up.
        std::function<bool(Child&)> workerRunning;
    };
    const Case cases[] = {
        {"streaming",
         {"--frames", frames("t2"), "--fps", "30"},
         [](Child& viewer) { return viewer.waitForOut(" Distance: 250  mm\n Distance: 250  mm\n", 60s); }},
        // Start-up shows t1 before the first frame, t2, which it hands over right before the
        // worker starts.
        {"silent after one frame",
         {"--frames", frames("t2"), "--count", "1", "--linger", "60"},
         [](Child&) { return screenHasShown({t2Bars}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto head = startHead(c.head);
        auto viewer = startViewer(*head);
        ASSERT_TRUE(viewer->waitForOut(" Distance: 250  mm\n", 60s)) << viewer->err();
        ASSERT_TRUE(c.workerRunning(*viewer)) << viewer->err();
        closeAndExpectEnd(*viewer);
    }
}

// Start-up waits for the device and for its first frame; the window answers all the while.
TEST_F(LiveWindow, ClosingEndsItWhileItWaitsForTheDeviceOrTheFirstFrame) {
    {
        SCOPED_TRACE("device missing");
        auto viewer = startViewer();
        ASSERT_TRUE(viewer->waitForErr("Failed to open CDC device file\n", 60s)) << viewer->err();
        closeAndExpectEnd(*viewer);
    }
    {
        SCOPED_TRACE("head silent before its first frame");
        Pty head;
        auto viewer = startViewer({}, head.slavePath());
        ASSERT_TRUE(viewer->waitForOut("OPENED!\n", 60s)) << viewer->err();
        closeAndExpectEnd(*viewer);
    }
    {
        // Never quiet for long, never a frame: the close must not wait for a pause in the line.
        SCOPED_TRACE("head trickling a byte every 20 ms before its first frame");
        Pty head;
        auto viewer = startViewer({}, head.slavePath());
        ASSERT_TRUE(viewer->waitForOut("OPENED!\n", 60s)) << viewer->err();
        std::atomic<bool> ended{false};
        std::thread trickle([&] {
            const unsigned char byte = 0x11;
            // Once the viewer has gone, the line may refuse the byte; the head goes on all the same.
            while (!ended) {
                [[maybe_unused]] ssize_t written = ::write(head.master(), &byte, 1);
                std::this_thread::sleep_for(20ms);
            }
        });
        closeAndExpectEnd(*viewer);
        ended = true;
        trickle.join();
    }
}

TEST_F(LiveWindow, AHeadUnpluggedAndReplugged) {
    auto head = startHead({"--frames", frames("t1")});
    auto viewer = startViewer(*head);
    ASSERT_TRUE(viewer->waitForOut(" Distance: 250  mm\n Distance: 250  mm\n", 60s)) << viewer->err();
    EXPECT_TRUE(screenHasShown({t1Bars}));

    head->signal(SIGTERM);  // the line goes away, and its link with it
    EXPECT_EQ(head->wait(60s), 0);
    ASSERT_TRUE(viewer->waitForErr("Failed to open CDC device file\n", 60s)) << viewer->err();

    auto replugged = startHead({"--frames", frames("t2"), "--distance", "333"});
    ASSERT_TRUE(viewer->waitForOut(" Distance: 333  mm\n", 60s)) << viewer->out() << viewer->err();
    EXPECT_TRUE(screenHasShown({t2Bars}));
    closeAndExpectEnd(*viewer);
}
