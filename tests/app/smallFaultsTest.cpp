// Smaller faults of the viewer's edges, each seen through the built binary on a pty head: the
// frame bound, a CSV file that is the head's line or lacks its last newline, the terminal the
// viewer runs in given as the device, file numbers at their end, a flood of false lengths, and
// the device's descriptor across an exec.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Child.h"
#include "Pty.h"
#include "TempDir.h"
#include "expected.h"
#include "link/FrameAssembler.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// The viewer without a display on a head of its own, in `cwd`.
struct Viewer {
    Viewer(std::vector<std::string> options, const fs::path& cwd)
        : child(withHead(std::move(options)), cwd, withoutDisplay) {}
    std::vector<std::string> withHead(std::vector<std::string> options) {
        options.insert(options.begin(), {MAIN_BINARY, "-p", head.slavePath()});
        return options;
    }
    // The head sends the frames; true once the viewer printed as many distance lines.
    bool sends(const std::vector<Bytes>& frames, int distance) {
        std::size_t before = countOf(child.out(), " Distance: ");
        for (const Bytes& frame : frames) head.write(concat({frame, trailer(distance++, 3)}));
        return eventually(
            [&] {
                child.waitForOut("\x01", 20ms);
                return countOf(child.out(), " Distance: ") >= before + frames.size();
            },
            30s, 0ms);
    }
    int stop() {
        child.signal(SIGTERM);
        return child.wait(30s);
    }
    Pty head;
    Child child;
};
}  // namespace

// A frame of exactly the bound is saved; one byte more is dropped, as a frame without its end.
TEST(SmallFaults, AFrameOneByteOverTheBoundIsNotSaved) {
    TempDir dir;
    Viewer viewer({"-s"}, dir.path());
    ASSERT_TRUE(viewer.child.waitForOut("OPENED!", 60s)) << viewer.child.err();
    const Bytes atBound = sampleFrame(maxFrameBytes, 1);
    const Bytes overBound = sampleFrame(maxFrameBytes + 1, 2);
    const Bytes small = sampleFrame(300, 3);
    ASSERT_TRUE(viewer.sends({small, atBound}, 10));
    viewer.head.write(concat({overBound, trailer(12, 3)}));
    ASSERT_TRUE(viewer.sends({small}, 13));
    EXPECT_EQ(viewer.stop(), 0) << viewer.child.err();
    EXPECT_EQ(fileNamesIn(dir.path()), (std::vector<std::string>{"0_11_mm.jpg", "1_13_mm.jpg"}));
    EXPECT_EQ(contentOf(dir.path() / "0_11_mm.jpg"), atBound);
    EXPECT_NE(viewer.child.err().find("Dropped frame: no end marker within 4194304 bytes"), std::string::npos)
        << viewer.child.err();
}

// Rows written to the head's own line would go to the head; the path or a link to it.
TEST(SmallFaults, ACsvFileThatIsTheHeadsDeviceEndsTheStart) {
    TempDir dir;
    Pty head;
    fs::create_symlink(head.slavePath(), dir.path() / "ttyHEAD");
    for (const std::string& csv : {head.slavePath(), (dir.path() / "ttyHEAD").string()}) {
        SCOPED_TRACE(csv);
        Child viewer({MAIN_BINARY, "-p", head.slavePath(), "--csv", csv}, dir.path(), withoutDisplay);
        EXPECT_EQ(viewer.wait(30s), 1) << viewer.err();
        EXPECT_NE(viewer.err().find("Failed to open CSV file " + csv + ": it is the head's device"),
                  std::string::npos)
            << viewer.err();
    }
}

// The terminal the viewer runs in is refused, so Ctrl-C typed into it stays a stop.
TEST(SmallFaults, TheTerminalTheViewerRunsInIsNoHead) {
    if (::access("/usr/bin/setsid", X_OK) != 0) GTEST_SKIP() << "setsid (util-linux) is missing";
    Pty terminal;
    Child viewer({"/bin/sh", "-c", "exec /usr/bin/setsid -w -c \"$0\" -p /dev/tty < \"$1\"", MAIN_BINARY,
                  terminal.slavePath()},
                 {}, withoutDisplay);
    EXPECT_EQ(viewer.wait(30s), 1) << viewer.err();
    EXPECT_NE(viewer.err().find("/dev/tty is not a serial line but the terminal the viewer runs in"),
              std::string::npos)
        << viewer.err();
}

// Past the last number no frame is saved, no name turns negative and no number is used again:
// the viewer says so once and goes on receiving.
TEST(SmallFaults, FileNumbersEndAtTheLastOne) {
    struct Case {
        int inFolder;                    // the number of a file there before the run
        std::vector<std::string> files;  // what the folder holds after it
    };
    const Case cases[] = {
        {INT_MAX - 1, {std::to_string(INT_MAX - 1) + "_5_mm.jpg", std::to_string(INT_MAX) + "_21_mm.jpg"}},
        {INT_MAX, {std::to_string(INT_MAX) + "_5_mm.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inFolder);
        TempDir dir;
        std::ofstream(dir.path() / (std::to_string(c.inFolder) + "_5_mm.jpg")) << "earlier";
        Viewer viewer({"-s"}, dir.path());
        ASSERT_TRUE(viewer.child.waitForOut("OPENED!", 60s)) << viewer.child.err();
        ASSERT_TRUE(viewer.sends(
            {sampleFrame(200, 1), sampleFrame(200, 2), sampleFrame(200, 3), sampleFrame(200, 4)}, 20))
            << "every frame received";
        EXPECT_EQ(viewer.stop(), 0) << viewer.child.err();
        EXPECT_EQ(fileNamesIn(dir.path()), c.files);
        EXPECT_EQ(countOf(viewer.child.err(), "Saving frames stops: every file number up to " +
                                                  std::to_string(INT_MAX) +
                                                  " is taken; every frame is still shown and received\n"),
                  1u)
            << viewer.child.err();
    }
}

// A MiB of start marker, comment and length 65535 over and over: a few lines about dropped
// frames, and the frame after it comes through.
TEST(SmallFaults, AFloodOfFalseLengthsTellsLittle) {
    TempDir dir;
    Viewer viewer({}, dir.path());
    ASSERT_TRUE(viewer.child.waitForOut("OPENED!", 60s)) << viewer.child.err();
    Bytes flood;
    while (flood.size() < (1u << 20)) flood.insert(flood.end(), {0xFF, 0xD8, 0xFF, 0xFE, 0xFF, 0xFF});
    // Written from a thread of its own: what the viewer prints meanwhile is taken in here.
    std::thread head([&] {
        viewer.head.write(concat(
            {flood, {0x00}, sampleFrame(500, 1), trailer(40, 3), sampleFrame(500, 2), trailer(41, 3)}));
    });
    const bool through = viewer.child.waitForOut(" Distance: 41  mm", 60s);
    head.join();
    ASSERT_TRUE(through) << viewer.child.err().substr(0, 2000);
    EXPECT_EQ(viewer.stop(), 0) << viewer.child.err();
    EXPECT_NE(viewer.child.out().find(" Distance: 41  mm"), std::string::npos) << viewer.child.out();
    EXPECT_LT(countOf(viewer.child.err(), "Dropped frame"), 100u);
}

// A file whose last line has no newline gets one before the first new row.
TEST(SmallFaults, ACsvFileWithoutItsLastNewlineKeepsItsLastLine) {
    TempDir dir;
    const fs::path csv = dir.path() / "run.csv";
    std::ofstream(csv) << "time,seconds,frame,distance_mm,distance_fresh,file\nwritten by hand";
    Viewer viewer({"--csv", csv.string()}, dir.path());
    ASSERT_TRUE(viewer.child.waitForOut("OPENED!", 60s)) << viewer.child.err();
    ASSERT_TRUE(viewer.sends({sampleFrame(200, 1)}, 30));
    EXPECT_EQ(viewer.stop(), 0) << viewer.child.err();
    std::vector<std::string> lines = linesOf(csv);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "written by hand");
    EXPECT_NE(lines[2].find(",0,30,1,"), std::string::npos) << lines[2];
}

// The head's descriptor does not leak into programs the viewer's libraries may start.
TEST(SmallFaults, TheDeviceIsClosedOnExec) {
    TempDir dir;
    Viewer viewer({}, dir.path());
    ASSERT_TRUE(viewer.child.waitForOut("OPENED!", 60s)) << viewer.child.err();
    const fs::path fds = "/proc/" + std::to_string(viewer.child.pid()) + "/fd";
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(fds)) {
        std::error_code error;
        if (fs::read_symlink(entry.path(), error) != fs::path(viewer.head.devicePath())) continue;
        std::ifstream info("/proc/" + std::to_string(viewer.child.pid()) + "/fdinfo/" +
                           entry.path().filename().string());
        std::string word;
        long flags = 0;
        while (info >> word) {
            if (word == "flags:") info >> std::oct >> flags;
        }
        EXPECT_NE(flags & O_CLOEXEC, 0) << "flags " << std::oct << flags;
        ++checked;
    }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(viewer.stop(), 0) << viewer.child.err();
}
