// Snapshot names and files: the name from the time and distance, and a new file every time in
// a folder made when the first one is saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "expected.h"
#include "records/imageFolder.h"
#include "records/snapshot.h"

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

// The start-up picture is no reading of the head's, and a key held down on a large frame queues
// no more than the writer's bound: those taken are whole.
TEST(SnapshotWriter, RefusesTheStartUpPictureAndBoundsItsQueue) {
    TempDir dir;
    const std::vector<unsigned char> frame(4u << 20, 0x5A);
    const int presses = 20;
    {
        OutputFolder folder(dir.path().string());
        SnapshotWriter writer(folder);
        writer.save(frame, -1);
        for (int press = 0; press < presses; ++press) writer.save(frame, 250);
    }
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(entry.path().string().find("_0_mm.jpg"), std::string::npos) << "no start-up picture";
        EXPECT_EQ(contentOf(entry.path()), frame);
        ++files;
    }
    // How many are refused depends on how fast the disk takes them; each one taken is whole.
    EXPECT_GE(files, 1u);
    EXPECT_LE(files, static_cast<std::size_t>(presses));
}
