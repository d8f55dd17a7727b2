// Snapshot names and files: the name from the time and distance, and a new file every time in
// a folder made when the first one is saved.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

#include "CapturedStream.h"
#include "TempDir.h"
#include "expected.h"
#include "records/imageFolder.h"
#include "records/snapshot.h"
#include "waiting.h"

namespace fs = std::filesystem;

TEST(SnapshotName, LocalDateTimeWithMillisecondsAndTheDistance) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 2;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    EXPECT_EQ(snapshotFileName(local, 42, 250, 0), "snapshot_2026-12-02_09-05-07.042_250_mm.jpg");
    EXPECT_EQ(snapshotFileName(local, 999, 0, 0), "snapshot_2026-12-02_09-05-07.999_0_mm.jpg");
    EXPECT_EQ(snapshotFileName(local, 0, 65535, 3), "snapshot_2026-12-02_09-05-07.000-3_65535_mm.jpg");
}

TEST(SnapshotWriter, WritesEveryQueuedFrameBeforeItEnds) {
    TempDir dir;
    testing::internal::CaptureStdout();
    {
        OutputFolder folder((dir.path() / "made").string());
        SnapshotWriter writer(folder);
        for (int i = 0; i < 3; ++i) writer.save({0xff, 0xd8, static_cast<unsigned char>(i), 0xff, 0xd9}, 120);
    }
    std::string out = testing::internal::GetCapturedStdout();
    std::vector<fs::path> files(fs::directory_iterator(dir.path() / "made"), fs::directory_iterator{});
    ASSERT_EQ(files.size(), 3u) << out;
    for (const fs::path& file : files) {
        EXPECT_TRUE(file.filename().string().ends_with("_120_mm.jpg")) << file;
        EXPECT_NE(out.find("Snapshot saved as " + file.string() + "\n"), std::string::npos) << out;
    }
}

namespace {
// Standard output as a terminal nobody reads leaves it: a pipe already full, so that the first
// "Snapshot saved as" holds the writing thread up, with its snapshot still counted as queued.
// Given back, and drained, when this ends.
class StalledStdout {
public:
    StalledStdout() {
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        EXPECT_EQ(::fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
        const std::vector<char> block(4096, 'x');
        while (::write(ends[1], block.data(), block.size()) > 0) {}
        EXPECT_EQ(::fcntl(ends[1], F_SETFL, 0), 0);
        std::cout.flush();
        std::fflush(stdout);
        saved = ::dup(STDOUT_FILENO);
        ::dup2(ends[1], STDOUT_FILENO);
        // Standard error flushes standard output before each write, and would wait for it too.
        tied = std::cerr.tie(nullptr);
    }
    // Reads the pipe to its end in a thread, and gives the standard output back; what is still
    // to be printed goes there.
    void release() {
        drain = std::thread([fd = ends[0]] {
            char piece[4096];
            while (::read(fd, piece, sizeof piece) > 0) {}
        });
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        ::close(ends[1]);
        std::cerr.tie(tied);
    }
    ~StalledStdout() {
        drain.join();
        ::close(ends[0]);
    }
    StalledStdout(const StalledStdout&) = delete;
    StalledStdout& operator=(const StalledStdout&) = delete;

private:
    int ends[2] = {-1, -1};
    int saved = -1;
    std::ostream* tied = nullptr;
    std::thread drain;
};
}  // namespace

// The start-up picture is no reading of the head's, and a key held down on a large frame while
// the writing is held up queues no more than the writer's bound: 32 MiB, eight frames of 4 MiB
// counting the one being written, and those taken are whole.
TEST(SnapshotWriter, RefusesTheStartUpPictureAndBoundsItsQueue) {
    TempDir dir;
    const std::vector<unsigned char> frame(4u << 20, 0x5A);
    const int presses = 12;
    CapturedStream err(std::cerr);
    {
        StalledStdout stalled;
        OutputFolder folder(dir.path().string());
        {
            SnapshotWriter writer(folder);
            writer.save(frame, -1);
            for (int press = 0; press < presses; ++press) writer.save(frame, 250);
            stalled.release();
        }
    }
    EXPECT_EQ(countOf(err.text(), "No snapshot: no frame from the head is on screen yet\n"), 1u)
        << err.text();
    EXPECT_EQ(countOf(err.text(), " snapshots are still being written\n"), 4u) << err.text();
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(entry.path().string().find("_0_mm.jpg"), std::string::npos) << "no start-up picture";
        EXPECT_EQ(contentOf(entry.path()), frame);
        ++files;
    }
    EXPECT_EQ(files, 8u);
}
