// The head's timing is input like its bytes: pauses before, inside and after the trailer, at the
// receiver's real timings, through a pty reached by a link as a device node would be.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "CapturedStream.h"
#include "Pty.h"
#include "TempDir.h"
#include "link/Receiver.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
struct Timing {
    const char* name;
    std::vector<int> distances;  // one frame each
    int records;
    std::chrono::milliseconds beforeTrailer;
    std::chrono::milliseconds betweenRecords;  // 0: the trailer in one write
    std::chrono::milliseconds afterTrailer;
};

std::ostream& operator<<(std::ostream& out, const Timing& timing) { return out << timing.name; }

Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A head on a pty behind a link, and a receiver saving every frame into a folder of its own.
class SavingHead {
public:
    SavingHead() {
        fs::create_symlink(pty.slavePath(), link);
        fs::create_directory(images);
        receiver.setImageFolder(UniqueFd(::open(images.c_str(), O_RDONLY | O_DIRECTORY)));
        receiver.openStream(link.c_str());
        receiver.initSerial();
    }
    ~SavingHead() { receiver.closeStream(); }

    void sendFrame(const Bytes& frame, const Bytes& trailerBytes, const Timing& timing) {
        pty.write(frame);
        std::this_thread::sleep_for(timing.beforeTrailer);
        if (timing.betweenRecords.count() == 0) {
            pty.write(trailerBytes);
        } else {
            for (std::size_t at = 0; at < trailerBytes.size(); at += 4) {
                pty.write(Bytes(trailerBytes.begin() + static_cast<long>(at),
                                trailerBytes.begin() + static_cast<long>(at + 4)));
                std::this_thread::sleep_for(timing.betweenRecords);
            }
        }
        std::this_thread::sleep_for(timing.afterTrailer);
    }

    TempDir dir;
    fs::path link = dir.path() / "ttyHEAD";
    fs::path images = dir.path() / "images";
    Pty pty;
    Receiver receiver{nullptr};
};
}  // namespace

class TrailerTiming : public ::testing::TestWithParam<Timing> {};

// Every frame is saved byte-exact under its own distance, and its distance line shows it.
TEST_P(TrailerTiming, EveryFrameIsSavedUnderItsOwnDistance) {
    const Timing& timing = GetParam();
    CapturedStream out(std::cout);
    CapturedStream err(std::cerr);
    SavingHead head;
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i < timing.distances.size(); ++i) {
        frames.push_back(sampleFrame(900 + 700 * i, static_cast<unsigned>(40 + i)));
    }
    std::atomic<std::size_t> received{0};
    std::thread worker([&] {
        for (std::size_t i = 0; i < frames.size(); ++i) {
            head.receiver.fillBuffer(true);
            ++received;
        }
    });
    for (std::size_t i = 0; i < frames.size(); ++i) {
        head.sendFrame(frames[i], trailer(timing.distances[i], timing.records), timing);
    }
    // The last window ends when its trailer is full or the line has been quiet for a while.
    bool allReceived = eventually([&] { return received == frames.size(); }, 60s);
    if (!allReceived) head.pty.write(concat({sampleFrame(100, 1), trailer(1)}));
    worker.join();
    ASSERT_TRUE(allReceived);

    std::string lines;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        std::string name = std::to_string(i) + "_" + std::to_string(timing.distances[i]) + "_mm.jpg";
        ASSERT_TRUE(fs::exists(head.images / name)) << "not saved as " << name;
        EXPECT_EQ(fileBytes(head.images / name), frames[i]);
        lines += " Distance: " + std::to_string(timing.distances[i]) + "  mm\n";
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(head.images), fs::directory_iterator()),
              static_cast<long>(frames.size()));
    std::string text = out.text();
    std::string distanceLines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(" Distance: ")) distanceLines += line + "\n";
    }
    EXPECT_EQ(distanceLines, lines);
    EXPECT_EQ(err.text(), "");
}

// 65496 is FF D8, 65497 FF D9, 65385 FF 69 and 55551 D8 FF: a record's value, not a marker.
INSTANTIATE_TEST_SUITE_P(
    Pauses, TrailerTiming,
    ::testing::Values(Timing{"NoPause", {301, 302, 303}, 20, 0ms, 0ms, 0ms},
                      Timing{"Pause30msBeforeTheTrailer", {311, 312, 313}, 20, 30ms, 0ms, 0ms},
                      Timing{"Pause100msBeforeTheTrailer", {321, 322, 323}, 20, 100ms, 0ms, 0ms},
                      Timing{"Pause400msBeforeTheTrailer", {331, 332, 333}, 20, 400ms, 0ms, 0ms},
                      Timing{"TwoRecordsAfterAPause", {341, 342, 343}, 2, 100ms, 0ms, 0ms},
                      Timing{"ThreeRecordsAfterAPause", {351, 352, 353}, 3, 100ms, 0ms, 0ms},
                      Timing{"RecordsTrickled5msApart", {361, 362, 363}, 6, 30ms, 5ms, 0ms},
                      Timing{"APauseAfterTheTrailer", {371, 372, 373}, 3, 0ms, 0ms, 100ms}),
    [](const ::testing::TestParamInfo<Timing>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    MarkerLikeDistances, TrailerTiming,
    ::testing::Values(Timing{"TwoRecords", {0, 65496, 65497, 65385, 55551, 7}, 2, 0ms, 0ms, 0ms},
                      Timing{"ThreeRecords", {0, 65496, 65497, 65385, 55551, 7}, 3, 0ms, 0ms, 0ms},
                      Timing{"TwentyRecords", {0, 65496, 65497, 65385, 55551, 7}, 20, 0ms, 0ms, 0ms},
                      Timing{"TwentyRecordsAfterAPause", {65496, 1, 65496, 65497, 2}, 20, 50ms, 0ms, 0ms}),
    [](const ::testing::TestParamInfo<Timing>& info) { return std::string(info.param.name); });

// A head that goes silent behind a frame without its trailer: the frame is published once the
// wait for the trailer (1 s) is over, keeps the last distance, and the next frame gets its own
// again. The start and the end of each run of misses are told once, a run still going when the
// viewer ends too. The wait starts only once the frame is read, after it was written, so it
// cannot be over sooner than 1 s after the write; the bound above is loose.
TEST(TrailerTimingSilence, AFrameWithoutTrailerIsPublishedAndTheNextHasItsOwnDistance) {
    CapturedStream out(std::cout);
    CapturedStream err(std::cerr);
    SavingHead head;
    const Bytes first = sampleFrame(1200, 50), bare = sampleFrame(800, 51), after = sampleFrame(600, 52),
                last = sampleFrame(700, 53);
    std::atomic<int> received{0};
    std::thread worker([&] {
        for (int i = 0; i < 4; ++i) {
            head.receiver.fillBuffer(true);
            ++received;
        }
    });
    head.pty.write(concat({first, trailer(410, 3)}));
    ASSERT_TRUE(eventually([&] { return received == 1; }, 60s));
    head.pty.write(bare);
    const bool early = eventually([&] { return received == 2; }, 900ms);
    const bool published = eventually([&] { return received == 2; }, 4s);
    head.pty.write(concat({after, trailer(430, 3)}));
    ASSERT_TRUE(eventually([&] { return received == 3; }, 60s));
    head.pty.write(last);
    const bool lastPublished = eventually([&] { return received == 4; }, 60s);
    if (!lastPublished) head.pty.write(concat({sampleFrame(100, 1), trailer(1)}));
    worker.join();
    head.receiver.endRepeatedReports();
    EXPECT_FALSE(early) << "a frame's trailer is waited for 1 s";
    EXPECT_TRUE(published) << "a frame without its trailer waits for no longer than that";
    ASSERT_TRUE(lastPublished);
    EXPECT_EQ(fileBytes(head.images / "0_410_mm.jpg"), first);
    EXPECT_EQ(fileBytes(head.images / "1_410_mm.jpg"), bare);
    EXPECT_EQ(fileBytes(head.images / "2_430_mm.jpg"), after);
    EXPECT_EQ(fileBytes(head.images / "3_430_mm.jpg"), last);
    EXPECT_EQ(err.text(),
              "No distance behind frame 1 within 1 s; frames keep the last distance\n"
              "Distances again from frame 2: 1 frame kept the last distance\n"
              "No distance behind frame 3 within 1 s; frames keep the last distance\n"
              "No distance to the end: 1 frame kept the last distance\n");
}
