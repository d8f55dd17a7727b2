// A recording whose disk does not keep up: a full filesystem, and a FIFO whose reader stops
// reading for a while. Only the recording loses frames; every frame is still received and saved
// by -s elsewhere, the drops are told and counted, and the run ends with status 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "Child.h"
#include "TempDir.h"
#include "TmpfsMount.h"
#include "expected.h"
#include "os/UniqueFd.h"
#include "recordingTools.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// The frames and the run: a simulated head at 30 frames a second on frames too large for the
// disk, and a viewer that records beside -s, which saves into a folder of its own.
struct LargeRun {
    TempDir dir;
    std::vector<Bytes> frames = madeFrames(dir.path() / "frames", 6, "1280x720");

    std::vector<std::string> head(std::vector<std::string> options) const {
        options.insert(options.begin(), {HEADSIM_BINARY, "--link", (dir.path() / "ttyACM0").string(),
                                         "--frames", (dir.path() / "frames").string()});
        return options;
    }
    std::vector<std::string> viewer(const std::string& recording) const {
        return {MAIN_BINARY, "-p",           (dir.path() / "ttyACM0").string(),
                "-s",        "--output-dir", "out",
                "--csv",     "run.csv",      "--record",
                recording,   "--summary"};
    }
    // Every frame received has been saved, byte for byte: every CSV row but the first names its file.
    void expectEverySaved(std::size_t atLeast) const {
        std::vector<CsvRow> rows = csvRows(dir.path() / "run.csv");
        EXPECT_GE(rows.size(), atLeast);
        for (const CsvRow& row : rows) {
            if (row.frame == 0) continue;
            EXPECT_EQ(contentOf(dir.path() / "out" / row.file), frames[row.frame % frames.size()])
                << row.frame;
        }
        EXPECT_EQ(fileNamesIn(dir.path() / "out").size(), rows.size() - 1);
    }
    bool received(std::size_t rows) const { return csvRows(dir.path() / "run.csv").size() >= rows; }
};

// The summary's counts of frames recorded and not; -1 for both without the line.
std::pair<long, long> summaryCounts(const std::string& err, const std::string& recording) {
    std::smatch match;
    std::regex line("Summary: recording " + recording +
                    ": ([0-9]+) frames recorded, ([0-9]+) not recorded\n");
    if (!std::regex_search(err, match, line)) return {-1, -1};
    return {std::stol(match[1]), std::stol(match[2])};
}
}  // namespace

TEST(RecordDisk, AFullDiskDropsFramesFromTheRecordingOnly) {
    if (::geteuid() != 0) GTEST_SKIP() << "a tmpfs of its own needs root";
    TmpfsMount full("size=2m");
    if (!full.mounted()) GTEST_SKIP() << full.reason();
    LargeRun run;
    const std::string recording = (full.path() / "run.mkv").string();
    Child head(run.head({"--count", "60"}));
    ASSERT_TRUE(head.waitForOut("streaming on", 20s)) << head.err();
    Child viewer(run.viewer(recording), run.dir.path(), withoutDisplay);
    ASSERT_TRUE(eventually([&] { return run.received(60); }, 60s)) << viewer.err();
    ASSERT_TRUE(eventually([&] { return fileNamesIn(run.dir.path() / "out").size() == 59; }, 20s));
    viewer.signal(SIGTERM);
    ASSERT_EQ(viewer.wait(30s), 0) << viewer.err();

    run.expectEverySaved(60);
    const std::string failed =
        "Failed to write recording " + recording + ": No space left on device; no more frames are recorded\n";
    EXPECT_EQ(countOf(viewer.err(), failed), 1u) << viewer.err();
    auto [recorded, lost] = summaryCounts(viewer.err(), recording);
    EXPECT_GT(lost, 0) << viewer.err();
    EXPECT_EQ(recorded + lost, 60) << "every frame received is counted";
    EXPECT_NE(viewer.err().find("Recording " + recording + ": " + std::to_string(lost) +
                                " frames were not recorded\n"),
              std::string::npos)
        << viewer.err();
    // What went in before the disk filled up is still there, as received.
    std::vector<Bytes> kept = extractedFrames(recording, run.dir.path() / "extracted");
    EXPECT_GT(kept.size(), 0u);
    EXPECT_LT(kept.size(), 60u - lost + 1);
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], run.frames[i % run.frames.size()]) << i;
}

// The reader of a FIFO stops reading, as a player paused on another machine: the recording
// drops frames until it catches up, told when the drops begin and when they end.
TEST(RecordDisk, AReaderThatStopsReadingDropsFramesUntilItReadsAgain) {
    LargeRun run;
    const fs::path fifo = run.dir.path() / "live.mkv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Open before the viewer, which refuses a FIFO that no program reads.
    UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    Child head(run.head({}));
    ASSERT_TRUE(head.waitForOut("streaming on", 20s)) << head.err();
    Child viewer(run.viewer("live.mkv"), run.dir.path(), withoutDisplay);
    ASSERT_TRUE(viewer.waitForErr(
        "Recording live.mkv is not keeping up: its frames are dropped until it does\n", 60s))
        << viewer.err();

    Bytes stream;
    std::thread reading([&] {
        unsigned char buffer[65536];
        for (;;) {
            pollfd ready{reader.get(), POLLIN, 0};
            ::poll(&ready, 1, 1000);
            ssize_t got = ::read(reader.get(), buffer, sizeof buffer);
            if (got == 0) return;  // the viewer closed the recording
            if (got > 0) stream.insert(stream.end(), buffer, buffer + got);
        }
    });
    EXPECT_TRUE(viewer.waitForErr("Recording live.mkv keeps up again: ", 60s)) << viewer.err();
    std::size_t rows = csvRows(run.dir.path() / "run.csv").size();
    EXPECT_TRUE(eventually([&] { return run.received(rows + 15); }, 60s)) << "frames recorded again";
    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.wait(30s), 0) << viewer.err();
    reading.join();

    run.expectEverySaved(rows + 15);
    // Every drop told is in the summary's count, which is the received frames the stream lacks.
    std::smatch told;
    long toldDrops = 0;
    std::string err = viewer.err();
    std::regex again("keeps up again: ([0-9]+) frames were dropped\n");
    for (auto at = err.cbegin(); std::regex_search(at, err.cend(), told, again); at = told.suffix().first) {
        toldDrops += std::stol(told[1]);
    }
    auto [recorded, lost] = summaryCounts(err, "live.mkv");
    EXPECT_GE(lost, toldDrops);
    EXPECT_GT(toldDrops, 0);
    std::ofstream(run.dir.path() / "copy.mkv", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    std::vector<Bytes> kept = extractedFrames(run.dir.path() / "copy.mkv", run.dir.path() / "extracted");
    EXPECT_EQ(static_cast<long>(kept.size()), recorded);
    EXPECT_EQ(static_cast<long>(kept.size()) + lost,
              static_cast<long>(csvRows(run.dir.path() / "run.csv").size()));
    for (const Bytes& frame : kept) {
        EXPECT_NE(std::find(run.frames.begin(), run.frames.end(), frame), run.frames.end())
            << "a frame as received";
    }
    head.signal(SIGTERM);
    EXPECT_EQ(head.wait(20s), 0);
}
