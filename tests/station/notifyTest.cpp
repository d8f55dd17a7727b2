// The viewer under a service manager of Type=notify, as systemd runs it: the test stands in for
// the manager by listening on the datagram socket that NOTIFY_SOCKET names, as systemd does.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Child.h"
#include "NotifySocket.h"
#include "Pty.h"
#include "TempDir.h"
#include "expected.h"
#include "testStream.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
Child::Environment underManager(const NotifySocket& manager, const char* watchdogMicroseconds) {
    Child::Environment env = withoutDisplay;
    env["NOTIFY_SOCKET"] = manager.path().string();
    env["WATCHDOG_USEC"] =
        watchdogMicroseconds != nullptr ? std::optional<std::string>(watchdogMicroseconds) : std::nullopt;
    env["WATCHDOG_PID"] = std::nullopt;
    return env;
}

// The viewer's standard error so far, for a failure's message: a wait on the manager's socket
// leaves it unread.
std::string errorsOf(Child& viewer) {
    viewer.waitForErr("\n(never printed)\n", std::chrono::milliseconds(500));
    return viewer.err();
}

bool anyHolds(const std::vector<std::string>& messages, const std::string& assignment) {
    for (const std::string& message : messages) {
        if (holds(message, assignment)) return true;
    }
    return false;
}
}  // namespace

TEST(Notify, ReadyOnceTheHeadIsOpenTheLinkOnEachChangeAndAliveWhileItIsSilent) {
    TempDir dir;
    NotifySocket manager(dir.path() / "notify");
    const fs::path link = dir.path() / "ttyHEAD";
    Child viewer({MAIN_BINARY, "-p", link.string()}, {}, underManager(manager, "2000000"));
    // The head is not plugged in yet: reception is alive, but the viewer is not ready.
    std::vector<std::string> waiting = manager.until("WATCHDOG=1", 20s);
    ASSERT_FALSE(waiting.empty()) << errorsOf(viewer);
    EXPECT_FALSE(anyHolds(waiting, "READY=1"));

    Pty head;
    fs::create_symlink(head.slavePath(), link);
    std::vector<std::string> opened = manager.until("READY=1", 20s);
    ASSERT_FALSE(opened.empty()) << errorsOf(viewer);
    EXPECT_TRUE(holds(opened.back(), "STATUS=Link: streaming")) << opened.back();
    EXPECT_TRUE(viewer.waitForOut("OPENED!\n", 20s)) << "ready before the line was configured";
    head.write(concat({sampleFrame(900, 1), trailer(250)}));
    ASSERT_TRUE(viewer.waitForOut(" Distance: 250  mm\n", 20s)) << viewer.err();

    // A head that sends nothing is no hang: the keep-alives go on.
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(manager.until("WATCHDOG=1", 20s).empty()) << "keep-alive " << i;
    }
    head.hangUp();
    EXPECT_FALSE(manager.until("STATUS=Link: lost, reopening", 20s).empty()) << errorsOf(viewer);
    viewer.signal(SIGTERM);
    EXPECT_FALSE(manager.until("STOPPING=1", 20s).empty());
    EXPECT_EQ(viewer.wait(20s), 0) << viewer.err();
}

TEST(Notify, NoKeepAliveWithoutAWatchdog) {
    TempDir dir;
    NotifySocket manager(dir.path() / "notify");
    Pty head;
    Child viewer({MAIN_BINARY, "-p", head.slavePath()}, {}, underManager(manager, nullptr));
    ASSERT_TRUE(viewer.waitForOut("OPENED!\n", 20s)) << viewer.err();
    for (int i = 0; i < 20; ++i) head.write(concat({sampleFrame(900, i), trailer(100 + i)}));
    ASSERT_TRUE(viewer.waitForOut(" Distance: 119  mm\n", 20s)) << viewer.err();
    viewer.signal(SIGTERM);
    std::vector<std::string> told = manager.until("STOPPING=1", 20s);
    EXPECT_EQ(viewer.wait(20s), 0) << viewer.err();
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(anyHolds(told, "READY=1"));
    EXPECT_FALSE(anyHolds(told, "WATCHDOG=1"));
}
