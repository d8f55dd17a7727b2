// Recording a head's session with bench capture and replaying it offline: headsim plays the
// head, the capture is replayed by headsim as is, and the viewer gets the same frames back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "Child.h"
#include "TempDir.h"
#include "bench/FrameCounter.h"
#include "expected.h"
#include "heldHead.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// The temporary stream closes at the end of the statement, so the file is complete on disk before
// a child process is started to read it.
void writeFile(const fs::path& file, const Bytes& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Feeds one stream of three frames to a fresh counter in reads of 1, 2, 63 and 64 bytes and all at
// once, since neither the count nor the cut may depend on where a read happens to end.
TEST(FrameCounter, CountsFramesAndCutsBeforeTheFrameAfterTheLimitAtEveryChunking) {
    Bytes a = sampleFrame(300, 1), b = sampleFrame(200, 2), c = sampleFrame(250, 3);
    // The stray bytes in front hold an end marker, 0xFF 0xD9, with no start before it: it must not
    // count as a frame, yet the bytes stay in the capture.
    Bytes head = concat({Bytes{0x00, 0xFF, 0xD9, 0x12}, a, trailer(100)});
    Bytes stream = concat({head, b, trailer(200), c, trailer(300)});
    // Where c begins: the 80 covers b's trailer, which belongs to the second frame and must be
    // kept with it.
    const std::size_t beforeC = head.size() + b.size() + 80;
    struct Case {
        const char* name;
        std::optional<long> limit;
        long frames;
        std::size_t kept;
        bool done;
    };
    // Only the start of a further frame sets done. With limit 3 the stream ends after the third
    // trailer, so done stays false and everything is kept, just as without a limit.
    const Case cases[] = {
        {"no limit", std::nullopt, 3, stream.size(), false},
        {"limit 1", 1, 1, head.size(), true},
        {"limit 2", 2, 2, beforeC, true},
        {"limit 3: no fourth frame begins", 3, 3, stream.size(), false},
    };
    for (const Case& c : cases) {
        for (std::size_t chunk :
             {std::size_t(1), std::size_t(2), std::size_t(63), std::size_t(64), stream.size()}) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(chunk));
            FrameCounter counter(c.limit);
            std::size_t kept = 0;
            for (std::size_t at = 0; at < stream.size() && !counter.done(); at += chunk) {
                // The last read may be shorter than the chunk; take returns how many of the bytes
                // offered belong in the capture.
                kept += counter.take(stream.data() + at, std::min(chunk, stream.size() - at));
            }
            EXPECT_EQ(counter.frames(), c.frames);
            EXPECT_EQ(counter.done(), c.done);
            // A start marker split over two reads leaves its 0xFF in the capture.
            bool splitStart = c.done && (c.kept + 1) % chunk == 0;
            // The next frame's 0xFF sits at offset c.kept. If a read ends right after it, that
            // byte is already counted before the next read shows it began a frame. Reads of one
            // byte always split there, a single read of the whole stream never does.
            EXPECT_EQ(kept, c.kept + (splitStart ? 1 : 0));
        }
    }
}

TEST(BenchCapture, ASessionReplayedThroughHeadsimGivesTheViewerTheSameFrames) {
    struct Case {
        const char* name;
        std::vector<std::string> headArgs;
        std::vector<std::string> captureArgs;
        int frames;          // captured
        bool stopWithCtrlC;  // else -n ends the capture
    };
    const Case cases[] = {
        {"-n ends it where the next frame begins", {}, {"-n", "4"}, 4, false},
        {"Ctrl-C ends it", {"--count", "3", "--linger", "60"}, {}, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case, so that files left by one run cannot satisfy the checks
        // of the next.
        TempDir dir;
        fs::create_directory(dir.path() / "frames");
        fs::create_directory(dir.path() / "cwd");
        std::vector<Bytes> frames = {sampleFrame(3000, 1), sampleFrame(700, 2), sampleFrame(1500, 3)};
        for (std::size_t i = 0; i < frames.size(); ++i) {
            writeFile(dir.path() / "frames" / (std::string(1, char('a' + i)) + ".jpg"), frames[i]);
        }
        Bytes session;
        // The session expected byte for byte: the head cycles through its three files while the
        // ramp climbs by 100, so a fourth frame is frames[0] again, with trailer(400).
        for (int i = 0; i < c.frames; ++i) session = concat({session, frames[i % 3], trailer(100 * (i + 1))});

        // Record.
        std::string link = (dir.path() / "ttyHEAD").string();
        std::vector<std::string> headArgs{
            HEADSIM_BINARY, "--link",        link,    "--frames", (dir.path() / "frames").string(),
            "--ramp",       "100:10000:100", "--fps", "0"};
        headArgs.insert(headArgs.end(), c.headArgs.begin(), c.headArgs.end());
        auto head = std::make_unique<Child>(headArgs);
        fs::path file = dir.path() / "session.raw";
        std::vector<std::string> captureArgs{BENCH_BINARY, "capture", "-p", link, "-o", file.string()};
        captureArgs.insert(captureArgs.end(), c.captureArgs.begin(), c.captureArgs.end());
        // The head is held back until the capture is ready; otherwise its first frames could be
        // gone before anyone reads them.
        std::unique_ptr<Child> held = startHeld(*head, captureArgs);
        Child& capture = *held;
        // Without -n nothing in the stream ends the capture. The signal waits until the file has
        // reached the session's full size, as an earlier one could cut off the last frame.
        if (c.stopWithCtrlC) {
            ASSERT_TRUE(
                eventually([&] { return fs::exists(file) && fs::file_size(file) == session.size(); }, 60s));
            capture.signal(SIGINT);
        }
        ASSERT_EQ(capture.wait(60s), 0) << capture.err();
        EXPECT_TRUE(capture.out().starts_with("successfully opened stream")) << capture.out();
        EXPECT_TRUE(capture.out().ends_with("\nOPENED!\nbench capture: " + std::to_string(session.size()) +
                                            " bytes, " + std::to_string(c.frames) + " frames written to " +
                                            file.string() + "\n"))
            << capture.out();
        EXPECT_EQ(capture.err(), "");
        EXPECT_EQ(contentOf(file), session) << "the stream as the head sent it";
        head->signal(SIGTERM);
        head->wait(5s);

        // Replay into the viewer, which saves every frame after the first.
        std::string replayLink = (dir.path() / "ttyREPLAY").string();
        // The linger keeps the line up after the last captured byte, while the viewer is still
        // saving.
        Child replay({HEADSIM_BINARY, "--link", replayLink, "--capture", file.string(), "--linger", "60"});
        std::unique_ptr<Child> replayed =
            startHeld(replay, {MAIN_BINARY, "-p", replayLink, "-s"}, dir.path() / "cwd", withoutDisplay);
        Child& viewer = *replayed;
        // Saved files are numbered from 0 starting at the second frame: with four frames the last
        // is 2_400_mm.jpg, with three 1_300_mm.jpg.
        std::string lastSaved =
            std::to_string(c.frames - 2) + "_" + std::to_string(100 * c.frames) + "_mm.jpg";
        EXPECT_TRUE(eventually([&] { return fs::exists(dir.path() / "cwd" / lastSaved); }, 60s))
            << viewer.out() << viewer.err();
        // The last file may exist before it is fully written, so contents are compared only once
        // the viewer has exited.
        viewer.signal(SIGINT);
        EXPECT_EQ(viewer.wait(60s), 0);
        for (int i = 1; i < c.frames; ++i) {
            fs::path saved = dir.path() / "cwd" /
                             (std::to_string(i - 1) + "_" + std::to_string(100 * (i + 1)) + "_mm.jpg");
            EXPECT_EQ(contentOf(saved), frames[i % 3]) << saved;
        }
        replay.signal(SIGTERM);
        replay.wait(30s);
    }
}
