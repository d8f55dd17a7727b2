// The device path as a clumsy or unlucky user gives it: held by another viewer, not allowed,
// not a serial line at all, or a terminal whose settings must survive the viewer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "Child.h"
#include "Pty.h"
#include "TempDir.h"
#include "expected.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Gives the viewer paths it cannot simply open, and a terminal it must restore, and checks how it
// reacts. What is no terminal ends it with status 1, while a held, missing or forbidden device
// keeps it trying until the cause is gone. In those waits the general failure line repeats but the
// explanation of the cause comes once, so the tests count both in standard error. A Pty plays the
// device, and its master end also serves to set and read the terminal settings. Viewers that run
// on are ended with SIGTERM and must return 0.
TEST(DevicePath, WhatIsNoSerialLineIsRefusedAtOnce) {
    TempDir dir;
    fs::path file = dir.path() / "session.raw";
    // The text begins and ends with the JPEG markers, so looking like a frame does not get a file
    // accepted. The space after \xD8 is needed: a letter a directly behind it would be read as
    // part of the escape. The unnamed stream closes at the end of the statement, so the content is
    // on disk before the viewer starts.
    std::ofstream(file) << "\xFF\xD8 a capture is no head \xFF\xD9";
    // Nothing opens the other end of this FIFO. A plain blocking open for reading would wait there
    // for a writer, so this case also covers a viewer that hangs instead of refusing.
    fs::path fifo = dir.path() / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        fs::path path;
        // The words the viewer must use for this kind of path, placed between "is not a serial
        // line but" and the hint about replaying.
        const char* kind;
    };
    const Case cases[] = {
        {file, "a regular file"},
        {fifo, "a FIFO"},
        {dir.path(), "a directory"},
        {"/dev/zero", "a character device that is no terminal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        RunResult result = run({MAIN_BINARY, "-p", c.path.string()}, 60s);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.find("Failed to open CDC device file"), std::string::npos) << "not retried";
        EXPECT_NE(result.err.find(c.path.string() + " is not a serial line but " + c.kind +
                                  "; to replay a capture, serve it with headsim --capture FILE"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.out.find("successfully opened stream"), std::string::npos);
    }
}

TEST(DevicePath, ASecondViewerWaitsUntilTheFirstLetsGo) {
    Pty head;
    Child first({MAIN_BINARY, "-p", head.slavePath()}, {}, withoutDisplay);
    ASSERT_TRUE(first.waitForOut("OPENED!\n", 60s)) << first.err();
    // Started only after the first viewer has reported OPENED!, so it is certain which of the two
    // holds the line.
    Child second({MAIN_BINARY, "-p", head.slavePath()}, {}, withoutDisplay);
    const std::string held = head.slavePath() + " is in use by another program";
    ASSERT_TRUE(second.waitForErr(held, 60s)) << second.err();
    // It keeps trying, as for a missing device, and says why only once.
    ASSERT_TRUE(second.waitForErr("Failed to open CDC device file\nFailed to open CDC device file\n", 60s));
    // Counted after two failures in a row, so a reason repeated with each attempt would show up
    // here.
    EXPECT_EQ(countOf(second.err(), held), 1u);
    EXPECT_EQ(second.out().find("OPENED!"), std::string::npos);

    // The stream goes whole to the first viewer.
    head.write(concat({sampleFrame(900, 1), trailer(321)}));
    EXPECT_TRUE(first.waitForOut(" Distance: 321  mm\n", 60s));
    // The end of the first viewer is what frees the line. The second one is not restarted; it must
    // get the device through its own retries.
    first.signal(SIGTERM);
    EXPECT_EQ(first.wait(30s), 0);

    ASSERT_TRUE(second.waitForOut("OPENED!\n", 60s)) << second.err();
    // A different distance from the first frame's, so the line waited for can only come from this
    // frame.
    head.write(concat({sampleFrame(900, 2), trailer(654)}));
    EXPECT_TRUE(second.waitForOut(" Distance: 654  mm\n", 60s));
    second.signal(SIGTERM);
    EXPECT_EQ(second.wait(30s), 0);
}

// The dialout case: a device node the user may not open. As root the viewer runs as nobody;
// others are refused a node they own with mode 0.
TEST(DevicePath, EachCauseOfAFailedOpenIsExplainedOnce) {
    // Root is not held back by permission bits, so a refusal can be provoked only by running the
    // viewer as another user.
    const bool asNobody = geteuid() == 0;
    if (asNobody && access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "no setpriv to run the viewer as an unprivileged user";
    }
    Pty head;
    TempDir dir;
    // Does not exist yet, so the first cause is a missing file. Later the same path becomes a link
    // to the pty, which changes the cause while the viewer keeps running.
    fs::path link = dir.path() / "ttyACM0";
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);  // only the device node is forbidden
    // Mode 0600 shuts out nobody, who does not own the node. Without root the test's user is the
    // owner, so the owner's bits have to go as well.
    ASSERT_EQ(chmod(head.slavePath().c_str(), asNobody ? 0600 : 0), 0);
    std::vector<std::string> args = {MAIN_BINARY, "-p", link.string()};
    if (asNobody) {
        // Goes in front of the viewer's path, so the rest becomes the command that setpriv runs.
        // It replaces itself with that command, so the signal sent later reaches the viewer.
        args.insert(args.begin(),
                    {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    }
    Child viewer(args, {}, withoutDisplay);
    const std::string missing = "Cannot open " + link.string() + ": No such file or directory";
    ASSERT_TRUE(viewer.waitForErr(missing, 60s)) << viewer.err();

    fs::create_symlink(head.slavePath(), link);
    const std::string denied =
        "Cannot open " + link.string() + ": Permission denied; add yourself to the dialout group";
    ASSERT_TRUE(viewer.waitForErr(denied, 60s)) << viewer.err();
    const std::size_t failuresSoFar = countOf(viewer.err(), "Failed to open CDC device file\n");
    // The text waited for does not come, so each round spends its 100 ms and then counts again.
    // Two more failures give the explanation two chances to repeat before it is counted at the end
    // of the test.
    ASSERT_TRUE(eventually([&] {
        viewer.waitForErr("never printed", 100ms);
        return countOf(viewer.err(), "Failed to open CDC device file\n") >= failuresSoFar + 2;
    }));
    EXPECT_NE(viewer.err().find("70-profilometer.rules"), std::string::npos) << "the udev rule is named";

    // Removes the last cause; the viewer must now open the device without a restart.
    ASSERT_EQ(chmod(head.slavePath().c_str(), 0666), 0);
    ASSERT_TRUE(viewer.waitForOut("OPENED!\n", 60s)) << viewer.err();
    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.wait(30s), 0);
    EXPECT_EQ(countOf(viewer.err(), missing), 1u);
    EXPECT_EQ(countOf(viewer.err(), denied), 1u);
}

TEST(DevicePath, TheLineIsGivenBackAsItWas) {
    Pty head;
    termios before{};
    // On Linux, reading or setting the attributes through the master end of a pty acts on the
    // terminal the viewer opens, so the test need not open that side itself.
    ASSERT_EQ(tcgetattr(head.master(), &before), 0);
    // A terminal as a shell leaves it, which the viewer makes raw while it runs.
    before.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    before.c_iflag |= ICRNL | IXON;
    before.c_oflag |= OPOST | ONLCR;
    // Unusual values, so a viewer that put back common defaults instead of the saved settings
    // would be noticed.
    before.c_cc[VMIN] = 4;
    before.c_cc[VTIME] = 2;
    cfsetspeed(&before, B9600);
    ASSERT_EQ(tcsetattr(head.master(), TCSANOW, &before), 0);
    // Read back because the driver may keep something other than what was asked for; the
    // comparison at the end needs what it really holds.
    ASSERT_EQ(tcgetattr(head.master(), &before), 0);

    Child viewer({MAIN_BINARY, "-p", head.slavePath()}, {}, withoutDisplay);
    ASSERT_TRUE(viewer.waitForOut("OPENED!\n", 60s)) << viewer.err();
    termios during{};
    ASSERT_EQ(tcgetattr(head.master(), &during), 0);
    // Shows that the viewer did change the line. Without this, a viewer that left the settings
    // alone would pass too.
    EXPECT_EQ(during.c_lflag & ICANON, 0u) << "raw while the viewer runs";
    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.wait(30s), 0);

    // Compared only after the viewer has exited, since the settings are put back by then; the
    // master is still open and can still be asked.
    EXPECT_TRUE(lineGivenBack(head.master(), before));
}
