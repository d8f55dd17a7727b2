// The command line and the start-up of the built viewer, run as a user runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "expected.h"
#include "Child.h"
#include "Pty.h"
#include "TempDir.h"
#include "testStream.h"

using namespace std::chrono_literals;

namespace {
const std::string mainBinary = MAIN_BINARY;
const std::string usage =
    "Usage: sudo ./main -p <serial_port> [-r to print raw data] [-s to save images]\n"
    "Example: sudo ./main -p /dev/ttyACM0 -r -s\n";

const std::string noWindow =
    "No window: running without a display; frames are still received, Ctrl-C ends the viewer\n";

std::vector<std::string> withProgram(std::vector<std::string> args) {
    args.insert(args.begin(), mainBinary);
    return args;
}

std::string echo(const std::string& port, bool raw, bool save) {
    return "Serial port: " + port + "\nPrint raw data: " + (raw ? "true" : "false") +
           "\nSave images: " + (save ? "true" : "false") + "\n";
}
}  // namespace

TEST(CommandLine, Errors) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"no arguments", {}, "Serial port not specified\n"},
        {"only switches", {"-r", "-s"}, "Serial port not specified\n"},
        {"an unknown option after -p", {"-p", "/dev/ttyACM0", "-x"}, mainBinary + ": invalid option -- 'x'\n" + usage},
        {"-p without its value", {"-p"}, mainBinary + ": option requires an argument -- 'p'\n" + usage},
        {"options after the bad one are not read", {"-x", "-q"}, mainBinary + ": invalid option -- 'x'\n" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult result = run(withProgram(c.args));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

// The viewer against a head on a pty, without a display: it echoes its settings, opens and
// configures the line, takes the first frame with its distance, and ends on SIGTERM.
TEST(CommandLine, SettingsAreEchoedAndTheFirstFrameIsTaken) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // "PTY" stands for the head's device path
        bool raw;
        bool save;
    };
    const Case cases[] = {
        {"separate switches", {"-p", "PTY", "-r", "-s"}, true, true},
        {"grouped switches", {"-p", "PTY", "-rs"}, true, true},
        {"order does not matter", {"-s", "-p", "PTY"}, false, true},
        {"the value joined to -p", {"-pPTY"}, false, false},
        {"the last -p wins", {"-p", "/dev/ttyACM1", "-p", "PTY"}, false, false},
        {"words that are no options are ignored", {"word", "-p", "PTY", "other"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty head;
        TempDir cwd;
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            args.push_back(arg == "PTY" ? head.slavePath() : arg == "-pPTY" ? "-p" + head.slavePath() : arg);
        }
        Child viewer(withProgram(args), cwd.path(), withoutDisplay);
        ASSERT_TRUE(viewer.waitForOut("OPENED!\n", 5s)) << viewer.out() << viewer.err();
        head.write(concat({sampleFrame(2000, 1), trailer(250)}));
        ASSERT_TRUE(viewer.waitForOut(" Distance: 250  mm\n", 5s)) << viewer.out() << viewer.err();
        viewer.signal(SIGTERM);
        EXPECT_EQ(viewer.wait(5s), 0);
        // The device's descriptor number depends on what the viewer opened before it.
        EXPECT_THAT(viewer.out(), ::testing::MatchesRegex(echo(head.slavePath(), c.raw, c.save) +
                                                          "successfully opened stream[0-9]+\nOPENED!\n"
                                                          " Distance: 250  mm\n"));
        EXPECT_EQ(viewer.err(), noWindow);
        EXPECT_TRUE(std::filesystem::is_empty(cwd.path())) << "the first frame is never saved";
    }
}

TEST(CommandLine, AnEmptyPathCountsAndIsRetried) {
    Child viewer(withProgram({"-p", ""}), {}, withoutDisplay);
    EXPECT_TRUE(viewer.waitForErr("Failed to open CDC device file\nFailed to open CDC device file\n", 3s));
    EXPECT_EQ(viewer.out(), echo("", false, false));
    viewer.signal(SIGINT);
    EXPECT_EQ(viewer.wait(2s), 0) << "Ctrl-C ends the wait for the device";
}
