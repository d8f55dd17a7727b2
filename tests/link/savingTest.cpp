// Saving frames under their number and distance in the working directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "expected.h"
#include "CapturedStream.h"
#include "Pty.h"
#include "TempDir.h"
#include "testStream.h"
#include "link/Receiver.h"
#include "link/imageName.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST(ImageFileName, NumberDistanceAndSuffix) {
    EXPECT_EQ(imageFileName(12, 250), "12_250_mm.jpg");
    EXPECT_EQ(imageFileName(3, 0), "3_0_mm.jpg");
    EXPECT_EQ(imageFileName(0, 65535), "0_65535_mm.jpg");
    EXPECT_EQ(imageFileName(7, -4), "7_-4_mm.jpg");
}

namespace {
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Saving : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        fs::current_path(dir.path());
        receiver.openStream(pty.slavePath().c_str());
        receiver.initSerial();
    }
    void TearDown() override {
        receiver.closeStream();
        fs::current_path(previous);
    }

    // The head sends one frame with its trailer; the receiver takes it with saving on or off.
    void receive(const Bytes& frame, int distance, bool save = true) {
        pty.write(concat({frame, trailer(distance)}));
        std::this_thread::sleep_for(10ms);  // the whole trailer is there for its read
        EXPECT_EQ(receiver.fillBuffer(save), 1);
    }

    TempDir dir;
    fs::path previous;
    CapturedStream out{std::cout};
    CapturedStream err{std::cerr};
    Pty pty;
    Receiver receiver{nullptr};
};
}  // namespace

TEST_F(Saving, EachFrameGetsTheNextNumberAndItsDistance) {
    Bytes first = sampleFrame(900, 1);
    Bytes second = sampleFrame(1200, 2);
    receive(first, 250);
    receive(second, 0);
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"0_250_mm.jpg", "1_0_mm.jpg"}));
    EXPECT_EQ(contentOf(dir.path() / "0_250_mm.jpg"), first);
    EXPECT_EQ(contentOf(dir.path() / "1_0_mm.jpg"), second);
    EXPECT_EQ(receiver.imageCount, 2);
    EXPECT_EQ(err.text(), "");
}

TEST_F(Saving, AnExistingFileIsReplaced) {
    std::ofstream(dir.path() / "0_250_mm.jpg") << std::string(5000, 'x');
    Bytes frame = sampleFrame(600, 3);
    receive(frame, 250);
    EXPECT_EQ(contentOf(dir.path() / "0_250_mm.jpg"), frame);
}

TEST_F(Saving, OffSavesNothing) {
    receive(sampleFrame(600, 4), 250, false);
    EXPECT_TRUE(filesIn(dir.path()).empty());
    EXPECT_EQ(receiver.imageCount, 0);
    EXPECT_EQ(receiver.currentFrameIndex, 1);
}

TEST_F(Saving, AFileThatCannotBeCreatedDropsTheFrame) {
    Bytes shown = sampleFrame(600, 5);
    receive(shown, 100, false);
    // A folder in the way of the name: creating the file fails even for root.
    fs::create_directory(dir.path() / "0_250_mm.jpg");
    receive(sampleFrame(700, 6), 250);
    EXPECT_EQ(err.text(), "Failed to create file 0.jpg\n");
    EXPECT_EQ(receiver.imageCount, 0);
    EXPECT_EQ(receiver.currentFrameIndex, 1) << "the dropped frame is not published";
    EXPECT_EQ(receiver.frameSlots[1], shown);

    Bytes next = sampleFrame(800, 7);
    receive(next, 260);
    EXPECT_EQ(contentOf(dir.path() / "0_260_mm.jpg"), next) << "the same number is tried again";
    EXPECT_EQ(receiver.imageCount, 1);
}

TEST_F(Saving, AFailedWriteIsReportedAndLeavesNoFile) {
    // The name leads to a device that takes no data, as a full disk would.
    fs::create_symlink("/dev/full", dir.path() / "0_250_mm.jpg");
    Bytes frame = sampleFrame(700, 8);
    receive(frame, 250);
    EXPECT_EQ(err.text(), "Failed to write file 0_250_mm.jpg: No space left on device\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "0_250_mm.jpg")));
    EXPECT_EQ(receiver.imageCount, 0);
    EXPECT_EQ(receiver.frameSlots[receiver.currentFrameIndex], frame) << "only the file failed";
}
