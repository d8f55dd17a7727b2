// bench simulate: the live viewer fed by the simulated stream, without a display and in a real
// window on Xvfb.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>
#include <thread>

#include "Child.h"
#include "SdlFixture.h"
#include "TempDir.h"
#include "XWindow.h"
#include "expected.h"
#include "frames/testFrames.h"
#include "screenWatch.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs the viewer as a child process once for each set of switches and compares its standard
// output and its working directory with what the two frames must give.
TEST(BenchSimulate, AssemblesBothBuiltInFramesByteExact) {
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        bool saves;
        bool dumps;
    };
    const Case cases[] = {
        {"plain", {}, false, false},
        {"-s saves", {"-s"}, true, false},
        {"-r dumps", {"-r"}, false, true},
        {"-s and -r", {"-s", "-r"}, true, true},
    };
    const std::string line = " Distance: 0  mm\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The child works in a new directory for each case; files left by a case that saves would
        // break the check for an empty one.
        TempDir cwd;
        std::vector<std::string> args{BENCH_BINARY, "simulate"};
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        Child simulate(args, cwd.path(), withoutDisplay);
        // The first frame, t1, comes at start-up; the worker then receives t2, t1, t2, ... A
        // frame is saved after its distance line, so the fifth line vouches for the fourth file.
        std::string expected = line;
        for (const auto* frame : {&t2, &t1, &t2, &t1}) expected += line + (c.dumps ? dumpOf(*frame) : "");
        // The distance line of the worker's fifth frame, whose dump is not waited for. With -r the
        // text is one line, four times a line with its dump, and this line: six distance lines in
        // all.
        expected += line;
        ASSERT_TRUE(simulate.waitForOut(expected, 60s)) << simulate.out() << simulate.err();
        simulate.signal(SIGINT);
        EXPECT_EQ(simulate.wait(30s), 0);
        // Frames keep coming until the signal takes effect, so only the beginning of the output is
        // fixed.
        EXPECT_TRUE(simulate.out().starts_with(expected)) << "nothing else on standard output";
        EXPECT_EQ(simulate.err().find("Error"), std::string::npos) << simulate.err();
        if (c.saves) {
            for (int i = 0; i < 4; ++i) {
                // The numbers begin with the worker's first frame, not with the one at start-up:
                // 0_0_mm.jpg holds t2 and 1_0_mm.jpg holds t1.
                fs::path file = cwd.path() / (std::to_string(i) + "_0_mm.jpg");
                EXPECT_EQ(contentOf(file), i % 2 == 0 ? t2 : t1) << file;
            }
        } else {
            EXPECT_TRUE(fs::is_empty(cwd.path()));
        }
    }
}

TEST(BenchSimulate, TheWindowShowsBothFramesAndClosingItEndsTheRun) {
    if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed: no X server for a real window";
    // Declared before the child, so that the server is destroyed after it.
    XvfbServer xvfb;
    Child simulate({BENCH_BINARY, "simulate"}, {}, {{"SDL_VIDEODRIVER", std::nullopt}});
    EXPECT_TRUE(screenHasShown({t1Bars, t2Bars})) << simulate.err();
    auto deadline = Clock::now() + 30s;
    // Tried again every 20 ms until a window was closed. If none is within 30 s, the loop gives up
    // and the check of the exit status below reports it.
    while (!closeWindowNamed("Profilometer View") && Clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(simulate.wait(30s), 0) << simulate.err();
    EXPECT_EQ(simulate.err().find("Failed to load image"), std::string::npos) << simulate.err();
}
