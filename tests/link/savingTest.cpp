// Saving frames under their number and distance in the working directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

#include "CapturedStream.h"
#include "Pty.h"
#include "TempDir.h"
#include "TmpfsMount.h"
#include "expected.h"
#include "link/Receiver.h"
#include "records/SaveFailures.h"
#include "records/imageFolder.h"
#include "records/imageName.h"
#include "testStream.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Checks how received frames become files: how a name is built from number and distance, how the
// next number follows from the names already in a folder, and how the receiver saves what it reads
// from a pseudo-terminal. The Saving fixture makes a temporary directory the working directory,
// then opens the stream and sets up the line; receive() writes a frame with its trailer and runs
// one fillBuffer call. The tests then compare the files, imageCount and the captured std::cerr
// text. Two failure tests swap the target through setImageFolder, and the last test drives the
// failure reports without a receiver.
TEST(ImageFileName, NumberDistanceAndSuffix) {
    EXPECT_EQ(imageFileName(12, 250), "12_250_mm.jpg");
    EXPECT_EQ(imageFileName(3, 0), "3_0_mm.jpg");
    EXPECT_EQ(imageFileName(0, 65535), "0_65535_mm.jpg");
    EXPECT_EQ(imageFileName(7, -4), "7_-4_mm.jpg");
}

// A number is taken only from leading digits followed by an underscore, with _mm.jpg at the very
// end; the text between may be anything, even empty as in 3__mm.jpg. 5_mm.jpg gives none because
// its one underscore cannot be both the separator and the start of the suffix.
TEST(ImageFileName, NumberOfAnEarlierFile) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"12_250_mm.jpg", 12},
        {"0_0_mm.jpg", 0},
        {"7_-4_mm.jpg", 7},
        {"3__mm.jpg", 3},
        {"41_any text_mm.jpg", 41},
        {"0012_5_mm.jpg", 12},
        {"2147483647_1_mm.jpg", 2147483647},
        {"2147483648_1_mm.jpg", std::nullopt},  // past any number the viewer gives
        {"5_mm.jpg", std::nullopt},
        {"_5_mm.jpg", std::nullopt},
        {"a5_1_mm.jpg", std::nullopt},
        {"5_1_mm.jpeg", std::nullopt},
        {"5_1_mm.jpg.part", std::nullopt},
        {"5-1_mm.jpg", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, number] : cases) {
        EXPECT_EQ(imageNumberOf(name), number) << name;
    }
}

TEST(ImageFolder, NumbersGoOnAfterTheHighest) {
    TempDir dir;
    UniqueFd folder(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    EXPECT_EQ(nextImageNumber(folder.get()), 0) << "an empty folder";
    // 17 is the highest number that counts here. 99.jpg and 500_notes.txt do not have the full
    // pattern; if they counted, numbering would jump to 100 or 501.
    for (const char* name : {"3_250_mm.jpg", "17_0_mm.jpg", "9_1_mm.jpg", "99.jpg", "500_notes.txt"}) {
        std::ofstream(dir.path() / name) << "x";
    }
    fs::create_directory(dir.path() / "40_1_mm.jpg");  // a taken name all the same
    EXPECT_EQ(nextImageNumber(folder.get()), 41);
    std::ofstream(dir.path() / "2147483647_1_mm.jpg") << "x";
    // The result is wider than int: 2147483647 + 1 comes back as 2147483648 instead of
    // overflowing, so a caller can see that the numbers have run out.
    EXPECT_EQ(nextImageNumber(folder.get()), 2147483648LL) << "no number left";
}

namespace {
class Saving : public ::testing::Test {
protected:
    void SetUp() override {
        previous = fs::current_path();
        // Must come before the first frame, since the receiver saves into the working directory
        // unless setImageFolder gave it another folder.
        fs::current_path(dir.path());
        receiver.openStream(pty.slavePath().c_str());
        receiver.initSerial();
    }
    void TearDown() override {
        receiver.closeStream();
        // The working directory belongs to the whole process, so without this the following tests
        // would run in this test's directory.
        fs::current_path(previous);
    }

    // The head sends one frame with its trailer; the receiver takes it with saving on or off.
    void receive(const Bytes& frame, int distance, bool save = true) {
        // Frame and trailer go out in one write, so the distance is already on its way when the
        // receiver finds the end of the frame.
        pty.write(concat({frame, trailer(distance)}));
        std::this_thread::sleep_for(10ms);  // the whole trailer is there for its read
        // The result is 1 whether or not a file was written; the tests with failing saves pass
        // through here too.
        EXPECT_EQ(receiver.fillBuffer(save), 1);
    }

    // Members are destroyed in reverse order: the receiver goes before the pty it reads from, and
    // the directory goes last.
    TempDir dir;
    fs::path previous;
    CapturedStream out{std::cout};
    CapturedStream err{std::cerr};
    Pty pty;
    Receiver receiver{nullptr};
};
}  // namespace

TEST_F(Saving, EachFrameGetsTheNextNumberAndItsDistance) {
    // Different lengths and seeds, so that contents saved under the wrong name would show.
    Bytes first = sampleFrame(900, 1);
    Bytes second = sampleFrame(1200, 2);
    receive(first, 250);
    receive(second, 0);
    EXPECT_EQ(fileNamesIn(dir.path()), (std::vector<std::string>{"0_250_mm.jpg", "1_0_mm.jpg"}));
    EXPECT_EQ(contentOf(dir.path() / "0_250_mm.jpg"), first);
    EXPECT_EQ(contentOf(dir.path() / "1_0_mm.jpg"), second);
    EXPECT_EQ(receiver.imageCount, 2);
    EXPECT_EQ(err.text(), "");
}

// Names taken after start-up, by another program or planted: nothing under them is followed,
// opened or replaced, and the frame goes to the next free number.
TEST_F(Saving, TakenNamesAreLeftAloneAndSkipped) {
    std::ofstream(dir.path() / "target") << "keep";
    fs::create_symlink(dir.path() / "target", dir.path() / "0_250_mm.jpg");
    fs::create_symlink(dir.path() / "missing", dir.path() / "1_250_mm.jpg");
    // Opening a FIFO only for writing blocks until a reader comes, so a save that opened this name
    // could hang.
    ASSERT_EQ(::mkfifo((dir.path() / "2_250_mm.jpg").c_str(), 0666), 0);
    std::ofstream(dir.path() / "3_250_mm.jpg") << "read-only";
    fs::permissions(dir.path() / "3_250_mm.jpg",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    Bytes frame = sampleFrame(600, 3);
    receive(frame, 250);
    EXPECT_EQ(contentOf(dir.path() / "4_250_mm.jpg"), frame);
    // Numbers 0 to 3 were taken and the frame got 4, so the next one to try is 5.
    EXPECT_EQ(receiver.imageCount, 5);
    EXPECT_EQ(contentOf(dir.path() / "target"), Bytes({'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::exists(dir.path() / "missing")) << "a dangling link's target is not created";
    EXPECT_TRUE(fs::is_fifo(dir.path() / "2_250_mm.jpg"));
    EXPECT_EQ(contentOf(dir.path() / "3_250_mm.jpg"), Bytes({'r', 'e', 'a', 'd', '-', 'o', 'n', 'l', 'y'}));
    EXPECT_EQ(err.text(), "");
}

TEST_F(Saving, OffSavesNothing) {
    receive(sampleFrame(600, 4), 250, false);
    EXPECT_TRUE(fileNamesIn(dir.path()).empty());
    EXPECT_EQ(receiver.imageCount, 0);
    // The frame is still published: the index starts at 0 and moves to 1 with the first frame,
    // saved or not.
    EXPECT_EQ(receiver.currentFrameIndex, 1);
}

// The folder is gone from under the viewer: no file can be created, even by root.
TEST_F(Saving, AFileThatCannotBeCreatedStillShowsTheFrame) {
    fs::create_directory(dir.path() / "gone");
    // Opened before the directory is removed: the descriptor stays valid but refers to a deleted
    // directory, where creating a file fails with ENOENT.
    receiver.setImageFolder(UniqueFd(::open((dir.path() / "gone").c_str(), O_RDONLY | O_DIRECTORY)));
    fs::remove(dir.path() / "gone");
    for (int i = 0; i < 3; ++i) {
        Bytes frame = sampleFrame(700, 6 + i);
        receive(frame, 250 + i);
        EXPECT_EQ(receiver.frameSlots[receiver.currentFrameIndex], frame) << "published all the same";
    }
    // The index went 0, 1, 2 and back to 0, so three published frames bring it round to where it
    // began.
    EXPECT_EQ(receiver.currentFrameIndex, 0);
    EXPECT_EQ(receiver.imageCount, 0) << "the same number is tried again";
    EXPECT_EQ(err.text(),
              "Failed to create file 0.jpg\n"
              "Saving frames fails: No such file or directory; every frame is still shown, "
              "and each one is tried again\n")
        << "reported once, not with every frame";
    // Ends the run of failures and prints its total, which covers the two frames that failed
    // without a message.
    receiver.endRepeatedReports();
    EXPECT_TRUE(err.text().ends_with("Saving failed to the end: 3 frames were not saved\n")) << err.text();
}

// A full disk: the file is created but cannot be written whole.
TEST_F(Saving, AFailedWriteIsReportedAndLeavesNoFile) {
    // The 4k limit lies between the frames used here: 9000 and 9500 bytes cannot fit, 1000 bytes
    // can once the cut-off files are gone.
    TmpfsMount full("size=4k");
    if (!full.mounted()) GTEST_SKIP() << full.reason();
    receiver.setImageFolder(UniqueFd(::open(full.path().c_str(), O_RDONLY | O_DIRECTORY)));
    Bytes big = sampleFrame(9000, 8);
    receive(big, 250);
    // Fails at the same step for the same reason, so no second message appears and only
    // 0_250_mm.jpg is named.
    receive(sampleFrame(9500, 9), 251);
    EXPECT_EQ(err.text(), "Failed to write file 0_250_mm.jpg: No space left on device\n");
    EXPECT_TRUE(fs::is_empty(full.path())) << "a file cut short is removed";
    EXPECT_EQ(receiver.imageCount, 0);
    EXPECT_EQ(receiver.currentFrameIndex, 2) << "only the files failed";

    Bytes small = sampleFrame(1000, 10);
    receive(small, 260);
    // Number 0 is still free because the two failed frames did not use it up.
    EXPECT_EQ(contentOf(full.path() / "0_260_mm.jpg"), small);
    EXPECT_TRUE(err.text().ends_with("Saving works again: 2 frames were not saved\n")) << err.text();
    // Replaces the folder's descriptor before the mount goes away: full is destroyed at the end of
    // this body, the receiver only later, and an open descriptor would keep the mount busy.
    receiver.setImageFolder(UniqueFd());
}

TEST(SaveFailures, ReportedWhenTheyStartAndWhenTheirCauseChanges) {
    using Step = SaveFailures::Step;
    CapturedStream err{std::cerr};
    SaveFailures failures;
    // failed() tells its caller whether to report: true when a run starts or when the step or the
    // error differs from the last failure. It prints nothing itself, but counts each call.
    EXPECT_TRUE(failures.failed(Step::create, EACCES));
    EXPECT_FALSE(failures.failed(Step::create, EACCES));
    EXPECT_TRUE(failures.failed(Step::create, ENOSPC)) << "another reason";
    EXPECT_TRUE(failures.failed(Step::write, ENOSPC)) << "another step";
    EXPECT_FALSE(failures.failed(Step::write, ENOSPC));
    EXPECT_EQ(err.text(), "");
    failures.saved();
    // All five calls count, including the two that returned false and those before the cause
    // changed.
    EXPECT_EQ(err.text(), "Saving works again: 5 frames were not saved\n");
    // With no run open, neither saved() nor end() prints anything.
    failures.saved();
    failures.end();
    EXPECT_TRUE(failures.failed(Step::write, ENOSPC)) << "a new run after a saved frame";
    failures.end();
    EXPECT_EQ(err.text(),
              "Saving works again: 5 frames were not saved\n"
              "Saving failed to the end: 1 frame was not saved\n");
}
