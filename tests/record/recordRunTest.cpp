// --record run as a user runs it, behind the simulated head, and the file it leaves taken apart
// with ffprobe and ffmpeg: every frame as received, its time and its distance; a file that a
// kill cut short; a recording replayed by headsim into a second viewer; the names refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Child.h"
#include "HeadlessViewer.h"
#include "TempDir.h"
#include "expected.h"
#include "frames/testFrames.h"
#include "recordingTools.h"
#include "testStream.h"
#include "version.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// The simulated head on a link in `dir`, with `options`.
std::vector<std::string> headAt(const fs::path& dir, std::vector<std::string> options) {
    options.insert(options.begin(), {HEADSIM_BINARY, "--link", (dir / "ttyACM0").string()});
    return options;
}

// The viewer on the head in `dir`, without a display, with `options`.
std::vector<std::string> viewerAt(const fs::path& dir, std::vector<std::string> options) {
    options.insert(options.begin(), {MAIN_BINARY, "-p", (dir / "ttyACM0").string()});
    return options;
}

bool csvHolds(const fs::path& csv, std::size_t rows) { return csvRows(csv).size() >= rows; }
}  // namespace

TEST(RecordRun, EveryFrameIsRecordedAsReceivedWithItsTimeAndDistance) {
    TempDir dir;
    const std::vector<Bytes> frames = madeFrames(dir.path() / "frames", 8, "320x240");
    const std::size_t count = 75;  // two and a half seconds at the head's 30 frames a second
    Child head(headAt(dir.path(), {"--frames", (dir.path() / "frames").string(), "--ramp", "300:999:7",
                                   "--count", std::to_string(count)}));
    ASSERT_TRUE(head.waitForOut("streaming on", 20s)) << head.err();
    Child viewer(viewerAt(dir.path(), {"-s", "--output-dir", "out", "--csv", "run.csv", "--record", "run.mkv",
                                       "--summary"}),
                 dir.path(), withoutDisplay);
    ASSERT_TRUE(eventually([&] { return csvHolds(dir.path() / "run.csv", count); }, 60s)) << viewer.err();
    viewer.signal(SIGTERM);
    ASSERT_EQ(viewer.wait(30s), 0) << viewer.err();
    EXPECT_NE(viewer.out().find("Recording: run.mkv\n"), std::string::npos);
    EXPECT_NE(viewer.err().find("Summary: recording run.mkv: 75 frames recorded, 0 not recorded\n"),
              std::string::npos)
        << viewer.err();

    const fs::path file = dir.path() / "run.mkv";
    EXPECT_EQ(probed(file, "stream=codec_name,width,height"),
              "codec_name=mjpeg\nwidth=320\nheight=240\ncodec_name=subrip\nwidth=N/A\nheight=N/A\n");
    std::string tags = probed(file, "format_tags");
    EXPECT_NE(tags.find(std::string("TAG:VIEWER=profilometer-viewer ") + projectVersion + "\n"),
              std::string::npos)
        << tags;
    EXPECT_NE(tags.find("TAG:DEVICE=" + (dir.path() / "ttyACM0").string() + "\n"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:START_TIME_UTC=20"), std::string::npos) << tags;
    EXPECT_NE(tags.find("TAG:LINE_SETTINGS=115200 baud, 8 data bits, no parity, 1 stop bit"),
              std::string::npos);

    const std::vector<CsvRow> rows = csvRows(dir.path() / "run.csv");
    ASSERT_EQ(rows.size(), count);
    std::string duration = probed(file, "format=duration");
    EXPECT_NEAR(std::atof(duration.substr(duration.find('=') + 1).c_str()) * 1000, rows.back().milliseconds,
                100);
    const std::vector<Bytes> extracted = extractedFrames(file, dir.path() / "extracted");
    const std::vector<long long> times = videoMilliseconds(file);
    const std::vector<Subtitle> subtitles = subtitlesOf(file);
    ASSERT_EQ(extracted.size(), count);
    ASSERT_EQ(times.size(), count);
    ASSERT_EQ(subtitles.size(), count);
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(extracted[i], frames[i % frames.size()]) << "the bytes as the head sent them, in order";
        if (!rows[i].file.empty()) {
            EXPECT_EQ(contentOf(dir.path() / "out" / rows[i].file), extracted[i]);
        }
        EXPECT_NEAR(times[i], rows[i].milliseconds, 1);
        EXPECT_NEAR(subtitles[i].milliseconds, rows[i].milliseconds, 1);
        EXPECT_EQ(subtitles[i].text, std::to_string(rows[i].distance) + " mm");
    }
    EXPECT_EQ(fileNamesIn(dir.path() / "out").size(), count - 1) << "-s saves every frame after the first";
}

// Frames of 16 bytes: six seconds of them are far less than any buffer, and than the size at
// which the muxer starts a cluster by itself (4 KiB of frames), so only clusters ended by their
// age and handed to the file at once keep the frames.
TEST(RecordRun, AFileWhoseViewerWasKilledStillHoldsItsFramesUpToASecondBeforeTheKill) {
    TempDir dir;
    std::vector<Bytes> frames;
    fs::create_directory(dir.path() / "frames");
    for (unsigned i = 0; i < 8; ++i) {
        frames.push_back(sampleFrame(16, i));
        std::ofstream(dir.path() / "frames" / (std::to_string(i) + ".jpg"), std::ios::binary)
            .write(reinterpret_cast<const char*>(frames.back().data()), 16);
    }
    Child head(headAt(dir.path(), {"--frames", (dir.path() / "frames").string()}));
    ASSERT_TRUE(head.waitForOut("streaming on", 20s)) << head.err();
    Child viewer(viewerAt(dir.path(), {"--csv", "run.csv", "--record", "run.mkv"}), dir.path(),
                 withoutDisplay);
    ASSERT_TRUE(eventually([&] { return csvHolds(dir.path() / "run.csv", 180); }, 60s)) << viewer.err();
    viewer.signal(SIGKILL);
    ASSERT_EQ(viewer.wait(20s), 128 + SIGKILL);

    // The CSV's rows are written as the frames come: its last one is no later than the kill.
    const std::vector<CsvRow> rows = csvRows(dir.path() / "run.csv");
    ASSERT_GE(rows.size(), 180u);
    std::size_t beforeLastSecond = 0;
    while (beforeLastSecond < rows.size() &&
           rows[beforeLastSecond].milliseconds <= rows.back().milliseconds - 1000) {
        ++beforeLastSecond;
    }
    const fs::path file = dir.path() / "run.mkv";
    EXPECT_EQ(probed(file, "stream=codec_name"), "codec_name=mjpeg\ncodec_name=subrip\n");
    const std::vector<Bytes> extracted = extractedFrames(file, dir.path() / "extracted");
    EXPECT_GE(extracted.size(), beforeLastSecond);
    for (std::size_t i = 0; i < extracted.size(); ++i) {
        EXPECT_EQ(extracted[i], frames[i % frames.size()]) << i;
    }
    head.signal(SIGTERM);
    EXPECT_EQ(head.wait(20s), 0);
}

// A head that stops sending leaves no frame waiting in memory: the last ones reach the file
// during the pause, and a kill then loses none.
TEST(RecordRun, APauseInTheStreamHandsTheLastFramesToTheFile) {
    TempDir dir;
    Child head(headAt(dir.path(), {"--count", "40", "--linger", "60"}));
    ASSERT_TRUE(head.waitForOut("streaming on", 20s)) << head.err();
    Child viewer(viewerAt(dir.path(), {"--csv", "run.csv", "--record", "run.mkv"}), dir.path(),
                 withoutDisplay);
    ASSERT_TRUE(eventually([&] { return csvHolds(dir.path() / "run.csv", 40); }, 60s)) << viewer.err();
    const fs::path file = dir.path() / "run.mkv";
    EXPECT_TRUE(eventually([&] { return videoMilliseconds(file, true).size() == 40; }, 30s, 200ms));
    viewer.signal(SIGKILL);
    ASSERT_EQ(viewer.wait(20s), 128 + SIGKILL);
    const std::vector<Bytes> extracted = extractedFrames(file, dir.path() / "extracted");
    ASSERT_EQ(extracted.size(), 40u);
    for (std::size_t i = 0; i < extracted.size(); ++i) {
        EXPECT_EQ(extracted[i], i % 2 == 0 ? t1 : t2) << i;
    }
    head.signal(SIGTERM);
    EXPECT_EQ(head.wait(20s), 0);
}

// A run with held distances (frames whose trailer never came) replayed into a second viewer,
// at the recorded times and as fast as the line takes the frames: the same files with the same
// bytes, and the same distances, held where they were held.
TEST(RecordRun, AReplayedRecordingGivesTheSameFilesAndDistances) {
    TempDir dir;
    {
        HeadlessViewer first({"-s", "--output-dir", "first", "--csv", "first.csv", "--record", "run.mkv"},
                             dir.path());
        const int distances[] = {401, 402, 403, 0, 0, 406, 407};
        int shown = 0;
        for (int i = 0; i < 7; ++i) {
            Bytes frame = sampleFrame(700 + 150 * i, i);
            bool held = distances[i] == 0;
            shown = held ? shown : distances[i];
            ASSERT_TRUE(first.send(frame, shown, held ? Bytes() : trailer(distances[i])))
                << first.child().out() << first.child().err();
        }
        ASSERT_TRUE(eventually([&] { return csvHolds(dir.path() / "first.csv", 7); }, 20s));
        ASSERT_EQ(first.stop(), 0) << first.child().err();
    }
    const std::vector<CsvRow> original = csvRows(dir.path() / "first.csv");
    ASSERT_EQ(original.size(), 7u);
    ASSERT_FALSE(original[3].fresh);

    struct Case {
        const char* name;
        std::vector<std::string> pace;
    };
    const Case cases[] = {{"at the recorded times", {}}, {"as fast as the line takes them", {"--fps", "0"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir second;
        std::vector<std::string> replay{"--replay", (dir.path() / "run.mkv").string()};
        replay.insert(replay.end(), c.pace.begin(), c.pace.end());
        Child head(headAt(second.path(), replay));
        ASSERT_TRUE(head.waitForOut("streaming on", 20s)) << head.err();
        Child viewer(viewerAt(second.path(), {"-s", "--output-dir", "again", "--csv", "again.csv"}),
                     second.path(), withoutDisplay);
        ASSERT_TRUE(head.waitForOut("headsim: sent 7 frames\n", 60s)) << head.err();
        ASSERT_TRUE(eventually([&] { return csvHolds(second.path() / "again.csv", 7); }, 20s))
            << viewer.err();
        viewer.signal(SIGTERM);
        EXPECT_EQ(viewer.wait(20s), 0) << viewer.err();
        head.signal(SIGTERM);
        EXPECT_EQ(head.wait(20s), 0);

        const std::vector<CsvRow> again = csvRows(second.path() / "again.csv");
        ASSERT_EQ(again.size(), original.size());
        for (std::size_t i = 0; i < again.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(again[i].frame, original[i].frame);
            EXPECT_EQ(again[i].distance, original[i].distance);
            EXPECT_EQ(again[i].fresh, original[i].fresh);
            EXPECT_EQ(again[i].file, original[i].file);
        }
        std::vector<std::string> names = fileNamesIn(dir.path() / "first");
        EXPECT_EQ(fileNamesIn(second.path() / "again"), names);
        for (const std::string& name : names) {
            EXPECT_EQ(contentOf(second.path() / "again" / name), contentOf(dir.path() / "first" / name))
                << name;
        }
    }
}

TEST(RecordRun, ANameThatCannotBeRecordedToEndsTheStartUp) {
    TempDir cwd;
    const std::string earlier = "an earlier run";
    std::ofstream(cwd.path() / "taken.mkv") << earlier;
    ASSERT_EQ(::mkfifo((cwd.path() / "unread.mkv").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string file;
        std::string err;
    };
    const std::string option = std::string(MAIN_BINARY) + ": option '--record' ";
    const Case cases[] = {
        {"not Matroska", "run.mp4",
         option + "needs a file name ending in .mkv: recordings are Matroska files\n"},
        {"only the ending", ".mkv",
         option + "needs a file name ending in .mkv: recordings are Matroska files\n"},
        {"a file that exists", "taken.mkv", "Failed to create recording taken.mkv: File exists\n"},
        {"a missing folder", "missing/run.mkv",
         "Failed to create recording missing/run.mkv: No such file or directory\n"},
        {"a FIFO that nobody reads", "unread.mkv",
         "Failed to create recording unread.mkv: a FIFO that no program reads; start its reader first\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult viewer = runWithoutHead({"--record", c.file}, cwd.path());
        EXPECT_EQ(viewer.status, 1);
        EXPECT_TRUE(viewer.err.starts_with(c.err)) << viewer.err;
    }
    EXPECT_EQ(fileNamesIn(cwd.path()), (std::vector<std::string>{"taken.mkv", "unread.mkv"}));
    EXPECT_EQ(contentOf(cwd.path() / "taken.mkv"), Bytes(earlier.begin(), earlier.end()));
}
