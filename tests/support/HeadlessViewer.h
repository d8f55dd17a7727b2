#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Child.h"
#include "Pty.h"
#include "expected.h"
#include "testStream.h"

// The viewer (MAIN_BINARY, which each test program is given) without a display, as over ssh, on
// a pty head of its own; `options` follow -p. Made once the viewer has opened the head: bytes
// written before would be flushed by the line's set-up.
class HeadlessViewer {
public:
    HeadlessViewer(std::vector<std::string> options, const std::filesystem::path& cwd, bool dumps = false)
        : dumps_(dumps), child_(withHead(std::move(options)), cwd, withoutDisplay) {
        EXPECT_TRUE(child_.waitForOut(shown_, std::chrono::seconds(60))) << child_.out() << child_.err();
    }

    // The head sends a frame and the bytes behind it; true once the viewer printed its distance
    // line (and, after the first frame, its dump with -r).
    bool send(const Bytes& frame, int distance, const Bytes& behind) {
        head_.write(concat({frame, behind}));
        shown_ +=
            " Distance: " + std::to_string(distance) + "  mm\n" + (dumps_ && sent_ > 0 ? dumpOf(frame) : "");
        ++sent_;
        return child_.waitForOut(shown_, std::chrono::seconds(60));
    }
    bool send(const Bytes& frame, int distance) { return send(frame, distance, trailer(distance)); }

    int stop() {
        child_.signal(SIGTERM);
        return child_.wait(std::chrono::seconds(30));
    }
    Child& child() { return child_; }

private:
    std::vector<std::string> withHead(std::vector<std::string> options) {
        options.insert(options.begin(), {MAIN_BINARY, "-p", head_.slavePath()});
        return options;
    }

    Pty head_;
    bool dumps_;
    int sent_ = 0;
    std::string shown_ = "OPENED!\n";
    Child child_;
};

// The viewer given `options` after -p, on a path where no head is and without a display, run to
// its end: for the start-ups that end before anything is opened.
inline RunResult runWithoutHead(std::vector<std::string> options, const std::filesystem::path& cwd,
                                std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    options.insert(options.begin(), {MAIN_BINARY, "-p", "/dev/null/no-head"});
    Child viewer(options, cwd, withoutDisplay);
    int status = viewer.wait(timeout);
    return {status, viewer.out(), viewer.err()};
}
