/*
 * Makes random frames and plays them to the gadget's line through headsim. FrameMaker draws the
 * frames from its seeded generator; their bytes are then joined, written to a capture file and
 * given to a headsim process. send() splits the stream at each pause and waits for every run,
 * while start() puts everything in one run and returns at once.
 */
#include "headFeed.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "gadget.h"
#include "testStream.h"

namespace {
int pick(std::mt19937& random, int lowest, int highest) {
    return std::uniform_int_distribution<int>(lowest, highest)(random);
}

std::filesystem::path captureFile(const Bytes& bytes, const std::filesystem::path& folder) {
    // The count runs on across calls, so a new capture never overwrites one that a headsim from
    // start() may still be reading.
    static int number = 0;
    std::filesystem::path file = folder / ("capture-" + std::to_string(number++) + ".raw");
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path reaches headsim.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

std::vector<std::string> headsim(const std::filesystem::path& capture) {
    return {HEADSIM_BINARY, "--device", gadgetLine, "--capture", capture.string(), "--linger", "0"};
}

void append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

void runToEnd(const Bytes& bytes, const std::filesystem::path& folder) {
    Child run(headsim(captureFile(bytes, folder)));
    ASSERT_EQ(run.wait(std::chrono::seconds(60)), 0) << run.err();
}
}  // namespace

std::vector<HeadFrame> FrameMaker::make(int count, int pauseOneIn) {
    std::vector<HeadFrame> frames;
    for (int i = 0; i < count; ++i) {
        HeadFrame frame;
        frame.jpeg = sampleFrame(static_cast<std::size_t>(pick(random_, 2048, 24576)), random_());
        // A low byte of FF would make the record look like another record's start.
        if ((nextDistance_ & 0xFF) == 0xFF) ++nextDistance_;
        // The counter lives in the maker, so later batches continue where earlier ones stopped and
        // distances stay distinct. From 300, the first value skipped is 511 (0x1FF), and that
        // frame gets 512.
        frame.distance = nextDistance_++;
        frame.records = pick(random_, 2, 20);
        // With pauseOneIn at 0 the second test is not evaluated and draws nothing from the
        // generator.
        if (pauseOneIn > 0 && pick(random_, 1, pauseOneIn) == 1) {
            frame.pauseBeforeTrailer = std::chrono::milliseconds(pick(random_, 30, 200));
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

Bytes streamOf(const std::vector<HeadFrame>& frames) {
    Bytes bytes;
    for (const HeadFrame& frame : frames) {
        append(bytes, frame.jpeg);
        append(bytes, trailer(frame.distance, frame.records));
    }
    return bytes;
}

// A pause before a trailer falls between two runs of headsim: the first ends with the frame's
// end marker once the driver has taken it, the second begins with the trailer.
void send(const std::vector<HeadFrame>& frames, const std::filesystem::path& folder) {
    Bytes stretch;
    for (const HeadFrame& frame : frames) {
        append(stretch, frame.jpeg);
        if (frame.pauseBeforeTrailer.count() > 0) {
            runToEnd(stretch, folder);
            stretch.clear();
            std::this_thread::sleep_for(frame.pauseBeforeTrailer);
        }
        append(stretch, trailer(frame.distance, frame.records));
    }
    if (!stretch.empty()) runToEnd(stretch, folder);
}

// Pauses are dropped here, because streamOf() ignores them. The caller owns the running process
// and must keep the folder until headsim has read its capture.
std::unique_ptr<Child> start(const std::vector<HeadFrame>& frames, const std::filesystem::path& folder) {
    return std::make_unique<Child>(headsim(captureFile(streamOf(frames), folder)));
}
