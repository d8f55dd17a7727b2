// What no client can make the server hold, before any token is asked for: memory and
// descriptors. The head sends at the camera's rate all the while, with -s saving, and every
// frame must be saved as it was sent.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "expected.h"
#include "servedViewer.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
Bytes headFrame(int n) { return sampleFrame(50000, static_cast<unsigned>(n)); }
int headDistance(int n) { return 100 + n % 50; }

// The head at the camera's rate, on a thread of its own, from its start to stop(). The first
// frame of a run is never saved (the line may have held a part of one when it was opened): it
// is sent alone, before the others, and not counted.
class SteadyHead {
public:
    explicit SteadyHead(ServedViewer& viewer)
        : viewer_(viewer), opened_(viewer.send(headFrame(0), headDistance(0))), thread_([this] { run(); }) {}
    ~SteadyHead() { stop(); }
    // Whether the viewer took the first frame.
    bool opened() const { return opened_; }
    // Ends the sending; then one frame more, which the viewer prints only once it has taken
    // every frame before it. True when it did.
    bool stop() {
        if (!thread_.joinable()) return true;
        done_ = true;
        thread_.join();
        bool taken = viewer_.send(headFrame(sent_), headDistance(sent_));
        ++sent_;
        return taken;
    }
    // Frames sent after the first; read once stopped.
    int sent() const { return sent_ - 1; }

private:
    void run() {
        for (; !done_ && sent_ < 9000; ++sent_) {
            viewer_.sendNow(headFrame(sent_), headDistance(sent_));
            std::this_thread::sleep_for(33ms);  // the camera's 30 frames a second
        }
    }

    ServedViewer& viewer_;
    bool opened_;
    std::atomic<bool> done_{false};
    int sent_ = 1;  // written by the head's thread until it is joined, then by stop
    std::thread thread_;
};

// Every frame the head sent after the first is saved, byte for byte, under its number and
// distance.
::testing::AssertionResult everyFrameSaved(const fs::path& folder, int frames) {
    std::size_t files = 0;
    auto counted = [&] {
        files = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            files += entry.path().extension() == ".jpg" ? 1 : 0;
        return files >= static_cast<std::size_t>(frames);
    };
    // The viewer prints a frame's distance before its file is whole.
    eventually(counted, 30s, 10ms);
    for (int n = 0; n < frames; ++n) {
        fs::path file = folder / (std::to_string(n) + "_" + std::to_string(headDistance(n + 1)) + "_mm.jpg");
        if (contentOf(file) != headFrame(n + 1))
            return ::testing::AssertionFailure() << file << " is not the frame sent";
    }
    if (files != static_cast<std::size_t>(frames)) {
        return ::testing::AssertionFailure() << files << " frames saved of " << frames;
    }
    return ::testing::AssertionSuccess();
}

// A figure of /proc/PID/status in kB, such as VmRSS or VmHWM (the most it ever held).
long memoryOf(pid_t pid, const std::string& name) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(name + ":")) return std::stol(line.substr(name.size() + 1));
    }
    return -1;
}

long countAfter(const std::string& text, const std::string& label) {
    std::size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::stol(text.substr(at + label.size()));
}
}  // namespace

// Each request claims a mebibyte of headers, 40 at a time; the server refuses each at its limit
// and reads no further. Then stream clients send 32 MiB each after their requests, which the
// server has no use for. Memory stays where it was, on an address that asks for a token too.
TEST(ServeBounds, OversizedRequestsCostNoMemory) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory from reuse for a while (its quarantine), so memory
    // would grow with any churn; without it what is measured is what the viewer holds.
    std::string sanitizer = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    ::setenv("ASAN_OPTIONS", (sanitizer + ":quarantine_size_mb=0:thread_local_quarantine_size_kb=0").c_str(),
             1);
#endif
    ServedViewer viewer({"-s"}, "0.0.0.0:0");
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    SteadyHead head(viewer);
    ASSERT_TRUE(head.opened()) << viewer.output();
    ASSERT_TRUE(viewer.process().waitForOutCount(" Distance: ", 30, 60s)) << viewer.output();
    long before = memoryOf(viewer.process().pid(), "VmRSS");
    ASSERT_GT(before, 0);

    RunResult flood = client({"python3", pythonClients(), "flood", "127.0.0.1", std::to_string(viewer.port()),
                              "400", "1048576", "40"},
                             600s);
    EXPECT_EQ(countOf(flood.out, "HTTP/1.1 4"), 400u) << flood.out;
    std::vector<std::unique_ptr<Child>> pushers;
    for (int n = 0; n < 4; ++n) {
        pushers.push_back(std::make_unique<Child>(
            command({"python3", pythonClients(), "push",
                     viewer.url("/stream.mjpg?token=" + viewer.printedToken()), "33554432"})));
    }
    for (auto& pusher : pushers) EXPECT_TRUE(pusher->waitForOut("pushed ", 120s)) << pusher->err();
    long most = memoryOf(viewer.process().pid(), "VmHWM");
    EXPECT_LE(most, before + 16 * 1024) << "kB at most, from " << before << " kB before the requests";

    ASSERT_TRUE(head.stop()) << "the viewer took every frame";
    EXPECT_TRUE(everyFrameSaved(viewer.folder(), head.sent()));
    EXPECT_EQ(viewer.output().find("fails"), std::string::npos) << viewer.output();
    for (auto& pusher : pushers) pusher->signal(SIGTERM);
}

// Under 1,024 descriptors, 2,000 connections that send nothing: those past the cap are
// answered 503 at once, and saving never runs short of a descriptor.
TEST(ServeBounds, IdleConnectionsPastTheCapAreRefusedWhileEveryFrameIsSaved) {
    ServedViewer viewer({"-s"}, "127.0.0.1:0", {"prlimit", "--nofile=1024:1024"});
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    SteadyHead head(viewer);
    ASSERT_TRUE(head.opened()) << viewer.output();
    Child idle(
        command({"python3", pythonClients(), "idle", "127.0.0.1", std::to_string(viewer.port()), "2000"}));
    ASSERT_TRUE(idle.waitForOut("closed ", 300s)) << idle.out() << idle.err();
    long refused = countAfter(idle.out(), "refused ");
    long closed = countAfter(idle.out(), "closed ");
    // 256 places, each held until its request's deadline: most of the 2,000 are refused even
    // when connecting them all takes several deadlines.
    EXPECT_GE(refused, 500) << idle.out();
    EXPECT_EQ(refused + closed, 2000) << "every connection answered or closed: " << idle.out();
    EXPECT_EQ(client({"curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", viewer.url("/status")}).out,
              "200")
        << "served again once they are gone";

    ASSERT_TRUE(head.stop()) << "the viewer took every frame";
    EXPECT_TRUE(everyFrameSaved(viewer.folder(), head.sent()));
    EXPECT_EQ(viewer.output().find("fails"), std::string::npos) << viewer.output();
}

// The soft limit on descriptors starts low on many systems (1,024) while the hard one allows
// far more: the viewer takes what it may at start.
TEST(ServeBounds, TheDescriptorLimitIsRaisedToTheHardOne) {
    ServedViewer viewer({}, "127.0.0.1:0", {"prlimit", "--nofile=512:4096"});
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    std::ifstream limits("/proc/" + std::to_string(viewer.process().pid()) + "/limits");
    std::string line;
    while (std::getline(limits, line) && !line.starts_with("Max open files")) {}
    std::istringstream figures(line.substr(std::string("Max open files").size()));
    long soft = 0;
    long hard = 0;
    figures >> soft >> hard;
    EXPECT_EQ(soft, 4096) << line;
    EXPECT_EQ(hard, 4096) << line;
}
