// The viewer without a display, as over ssh on a bench machine: it still receives, prints every
// distance, saves with -s, dumps with -r, and ends on Ctrl-C or SIGTERM with status 0.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iterator>

#include "Child.h"
#include "Pty.h"
#include "TempDir.h"
#include "expected.h"
#include "testStream.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
std::size_t filesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}
}  // namespace

TEST(Headless, SavesAndDumpsEveryFrameAfterTheFirst) {
    Pty head;
    TempDir cwd;
    Child viewer({MAIN_BINARY, "-p", head.slavePath(), "-s", "-r"}, cwd.path(), withoutDisplay);
    ASSERT_TRUE(viewer.waitForOut("OPENED!\n", 60s)) << viewer.err();

    std::vector<Bytes> frames;
    std::string expected;
    for (int i = 0; i < 4; ++i) {
        frames.push_back(sampleFrame(1500 + 100 * i, i));
        head.write(concat({frames[i], trailer(100 + i)}));
        std::string line = " Distance: " + std::to_string(100 + i) + "  mm\n";
        expected += line + (i > 0 ? dumpOf(frames[i]) : "");
        ASSERT_TRUE(viewer.waitForOut(expected, 60s)) << viewer.out() << viewer.err();
    }
    // The terminal it runs in is closed: it ends as on Ctrl-C, with every frame saved.
    viewer.signal(SIGHUP);
    EXPECT_EQ(viewer.wait(3s), 0);
    EXPECT_TRUE(viewer.out().ends_with("OPENED!\n" + expected)) << "the first frame is not dumped";

    EXPECT_EQ(filesIn(cwd.path()), 3u) << "the first frame is not saved";
    for (int i = 1; i < 4; ++i) {
        fs::path file = cwd.path() / (std::to_string(i - 1) + "_" + std::to_string(100 + i) + "_mm.jpg");
        EXPECT_EQ(contentOf(file), frames[i]) << file;
    }
}

TEST(Headless, ASignalEndsItInEveryWait) {
    struct Case {
        const char* name;
        int frames;  // frames the head sends before it falls silent
        int signal;
    };
    const Case cases[] = {
        {"Ctrl-C while waiting for the first frame", 0, SIGINT},
        {"SIGTERM while waiting for the first frame", 0, SIGTERM},
        {"Ctrl-C while the worker waits", 2, SIGINT},
        {"SIGTERM in the middle of a frame", -1, SIGTERM},
        {"SIGHUP while waiting for the first frame", 0, SIGHUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty head;
        Child viewer({MAIN_BINARY, "-p", head.slavePath()}, {}, withoutDisplay);
        ASSERT_TRUE(viewer.waitForOut("OPENED!\n", 60s));
        for (int i = 0; i < c.frames; ++i) {
            head.write(concat({sampleFrame(800, i), trailer(7)}));
        }
        if (c.frames > 0) {
            ASSERT_TRUE(viewer.waitForOut(" Distance: 7  mm\n Distance: 7  mm\n", 60s));
        }
        if (c.frames < 0) {
            Bytes half = sampleFrame(800, 9);
            half.resize(400);
            head.write(half);
        }
        viewer.signal(c.signal);
        // How soon it ends is measured by perf/e2e/stop.sh; here it must end, and cleanly.
        EXPECT_EQ(viewer.wait(30s), 0) << "the signal did not end the viewer: " << viewer.err();
        EXPECT_EQ(viewer.err().find("Error in read"), std::string::npos) << viewer.err();
    }
}
