// The real viewer on /dev/ttyACM0, the kernel's cdc_acm driver, fed by the real headsim on the
// gadget's /dev/ttyGS0. Runs inside scripts/rig.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <thread>

#include "Child.h"
#include "TempDir.h"
#include "gadget.h"
#include "headFeed.h"
#include "savedCheck.h"
#include "waiting.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

unsigned testSeed() {
    const char* given = std::getenv("SEED");
    unsigned seed = given != nullptr ? static_cast<unsigned>(std::stoul(given)) : std::random_device()();
    std::cout << "seed " << seed << " (SEED=" << seed << " repeats it)" << std::endl;
    return seed;
}

// `main -p /dev/ttyACM0 -s --csv` without a display, in a folder of its own.
class Viewer {
public:
    explicit Viewer(const fs::path& folder)
        : images(folder / "images"),
          csv(folder / "frames.csv"),
          child({MAIN_BINARY, "-p", hostLine, "-s", "--output-dir", images.string(), "--csv", csv.string()},
                folder, {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}) {}

    // Under QEMU's software CPU pinned to two cores, the gadget's re-enumeration has taken over
    // 30 s; the bound only has to end a run whose head never comes back.
    bool opened(std::size_t times) { return child.waitForOutCount("OPENED!", times, 120s); }
    // Waits for the frame's file: a stop right after its distance line could come before it.
    bool saved(const HeadFrame& frame) {
        std::string ending = "_" + std::to_string(frame.distance) + "_mm.jpg";
        return eventually(
            [&] {
                std::error_code error;
                for (const auto& entry : fs::directory_iterator(images, error)) {
                    if (entry.path().filename().string().ends_with(ending)) return true;
                }
                return false;
            },
            60s, 20ms);
    }
    int stop() {
        child.signal(SIGTERM);
        return child.wait(20s);
    }

    fs::path images;
    fs::path csv;
    Child child;
};

template <typename T>
void appendTo(std::vector<T>& to, const std::vector<T>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Stops the viewer and holds what it saved against what was sent; every frame from `mustFrom`
// on must be among the files.
void expectSaved(Viewer& viewer, const std::vector<HeadFrame>& sent, std::size_t mustFrom,
                 const std::string& what) {
    EXPECT_EQ(viewer.stop(), 0) << viewer.child.err();
    SavedTally tally = checkSaved(sent, viewer.images, viewer.csv);
    std::cout << what << ": " << sent.size() << " frames sent, " << tally.summary() << std::endl;
    EXPECT_EQ(tally.holed, 0);
    EXPECT_EQ(tally.misattributed, 0);
    EXPECT_EQ(tally.csvMismatch, 0);
    EXPECT_EQ(tally.missing(mustFrom, sent.size()), std::vector<std::size_t>{}) << "frames not saved";
}

struct StreamCase {
    const char* name;
    int frames;
    int pauseOneIn;  // one frame in this many pauses before its trailer; 0 none
};

class StreamTest : public ::testing::TestWithParam<StreamCase> {};

// Behind the start-up frame, which is never saved, every frame is saved whole under its own
// distance, however its trailer and the pause before it fall.
TEST_P(StreamTest, EveryFrameIsSavedExactUnderItsOwnDistance) {
    TempDir folder;
    FrameMaker maker(testSeed());
    Viewer viewer(folder.path());
    ASSERT_TRUE(viewer.opened(1)) << viewer.child.err();
    std::vector<HeadFrame> frames = maker.make(1);
    appendTo(frames, maker.make(GetParam().frames, GetParam().pauseOneIn));
    send(frames, folder.path());
    ASSERT_TRUE(viewer.saved(frames.back())) << viewer.child.err();
    expectSaved(viewer, frames, 1, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Rig, StreamTest,
                         ::testing::Values(StreamCase{"steady", 400, 0},
                                           StreamCase{"pausesBeforeTrailers", 150, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

class StartUpTest : public ::testing::TestWithParam<bool> {};

// The head already streaming when the viewer opens the line (the bytes queued in the gadget
// reach the line before it is raw), or beginning only afterwards: nothing mangled is saved, and
// every frame sent once the early ones are through is saved.
TEST_P(StartUpTest, NothingMangledIsSavedAndTheStreamIsThenWhole) {
    bool gadgetFirst = GetParam();
    TempDir folder;
    FrameMaker maker(testSeed());
    std::vector<HeadFrame> frames = maker.make(40);
    std::optional<Viewer> viewer;
    if (gadgetFirst) {
        std::unique_ptr<Child> early = start(frames, folder.path());
        ASSERT_TRUE(early->waitForOut("streaming on", 20s)) << early->err();
        viewer.emplace(folder.path());
        ASSERT_TRUE(viewer->opened(1)) << viewer->child.err();
        ASSERT_EQ(early->wait(60s), 0) << early->err();
    } else {
        viewer.emplace(folder.path());
        ASSERT_TRUE(viewer->opened(1)) << viewer->child.err();
        send(frames, folder.path());
    }
    std::vector<HeadFrame> later = maker.make(20);
    send(later, folder.path());
    ASSERT_TRUE(viewer->saved(later.back())) << viewer->child.err();
    std::size_t laterFrom = frames.size();
    appendTo(frames, later);
    expectSaved(*viewer, frames, gadgetFirst ? laterFrom : 1,
                gadgetFirst ? "gadget sends first" : "gadget starts after the open");
}

INSTANTIATE_TEST_SUITE_P(Rig, StartUpTest, ::testing::Values(true, false), [](const auto& info) {
    return info.param ? "GadgetSendsFirst" : "GadgetStartsAfterOpen";
});

// Unbinding the UDC at random moments of the stream, 100 times: each time the viewer closes
// the line, which lets the node come back as ttyACM0, and reopens it; no frame is saved holed
// or under another distance, and the frames sent after the last replug are all saved. With the
// parameter set, every other cycle starts headsim before the viewer has the line open again, so
// that the first bytes after the open meet the line before it is raw. Those bytes come through
// the cooked line discipline; the viewer throws them away with the flush after the raw settings,
// so the frame they began is lost, never saved changed.
class UnplugTest : public ::testing::TestWithParam<bool> {};

TEST_P(UnplugTest, HundredUnplugsAtRandomMoments) {
    bool headFirst = GetParam();
    constexpr int cycles = 100;
    TempDir folder;
    unsigned seed = testSeed();
    FrameMaker maker(seed);
    std::mt19937 random(seed);
    Gadget gadget;
    Viewer viewer(folder.path());
    ASSERT_TRUE(viewer.opened(1)) << viewer.child.err();
    std::vector<HeadFrame> sent = maker.make(1);
    send(sent, folder.path());
    auto startBatch = [&] {
        std::vector<HeadFrame> batch = maker.make(std::uniform_int_distribution<int>(2, 5)(random));
        appendTo(sent, batch);
        std::unique_ptr<Child> feed = start(batch, folder.path());
        EXPECT_TRUE(feed->waitForOut("streaming on", 20s)) << feed->err();
        return feed;
    };
    int cutShort = 0;
    std::unique_ptr<Child> feed;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        if (!feed) feed = startBatch();
        // A batch takes about 10 to 30 ms to pass through the driver under QEMU's software CPU.
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 30)(random)));
        gadget.unplug();
        // The first attempt to open again comes after the viewer let go of the old descriptor.
        ASSERT_TRUE(
            viewer.child.waitForErrCount("reopening " + hostLine + "\nFailed to open CDC device file\n",
                                         static_cast<std::size_t>(cycle) + 1, 120s))
            << viewer.child.err();
        // An unplug in the middle of a write hangs the gadget's line up, and headsim's write or
        // its wait for the line to drain fails; otherwise the line stays, with no host to take
        // what headsim still has to send. Now and then the gadget's side leaves headsim stuck
        // in the write until it is killed. The head's end is not under test, the viewer's is.
        feed->signal(SIGTERM);
        int status = feed->wait(30s);
        cutShort += status != 0;
        feed.reset();
        ASSERT_TRUE(gadget.plugUntilSeen()) << "the host never enumerated the gadget again";
        if (headFirst && cycle % 2 == 1) feed = startBatch();
        ASSERT_TRUE(viewer.opened(static_cast<std::size_t>(cycle) + 2)) << viewer.child.err();
        ASSERT_TRUE(fs::exists(hostLine));
        ASSERT_FALSE(fs::exists("/dev/ttyACM1"));
    }
    if (feed) {
        EXPECT_EQ(feed->wait(60s), 0) << feed->err();
    }
    std::size_t lastFrom = sent.size();
    appendTo(sent, maker.make(10));
    send({sent.begin() + static_cast<long>(lastFrom), sent.end()}, folder.path());
    ASSERT_TRUE(viewer.saved(sent.back())) << viewer.child.err();
    std::cout << cycles << " unplugs, " << cutShort << " of them ending headsim's write" << std::endl;
    expectSaved(viewer, sent, lastFrom, "unplugs");
}

INSTANTIATE_TEST_SUITE_P(Rig, UnplugTest, ::testing::Values(false, true), [](const auto& info) {
    return info.param ? "HeadStreamingAtEveryOtherReopen" : "HeadStartsAfterEachReopen";
});

// The udev rule built for the gadget's IDs, tried by udev on the host side's node.
TEST(UdevRuleTest, TagsLinksAndKeepsModemManagerOff) {
    const char* rule = std::getenv("RIG_UDEV_RULE");
    if (rule == nullptr) GTEST_SKIP() << "RIG_UDEV_RULE names no rule built with -DHEAD_USB_ID";
    std::ifstream built(rule);
    std::string text((std::istreambuf_iterator<char>(built)), {});
    std::string vendor = Gadget().usbId().substr(0, 4);
    ASSERT_NE(text.find("ATTRS{idVendor}==\"" + vendor + "\""), std::string::npos) << text;
    fs::create_directories("/etc/udev/rules.d");
    fs::copy_file(rule, "/etc/udev/rules.d/70-profilometer.rules", fs::copy_options::overwrite_existing);
    RunResult test = run({"/usr/bin/udevadm", "test", "--action=add", "/sys/class/tty/ttyACM0"}, 60s);
    ASSERT_EQ(test.status, 0) << test.err;
    std::string all = test.out + test.err;
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(\nTAGS=\S*:uaccess:)"))) << all;
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(\nID_MM_DEVICE_IGNORE=1\n)"))) << all;
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(\nDEVLINKS=(\S+ )*/dev/profilometer( |\n))"))) << all;
}
}  // namespace
