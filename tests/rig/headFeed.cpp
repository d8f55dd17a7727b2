#include "headFeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <thread>

#include "gadget.h"
#include "headsim/headLine.h"
#include "headsim/lineWriter.h"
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

// With pauses the head is headsim's own line code in this process: a pause between two runs of
// headsim would also hold the second run's start-up, which on a busy machine under QEMU's
// software CPU took over the viewer's second of waiting for a trailer, so frames kept the last
// distance as they should, and the test could not tell. Each pause begins once the driver has
// taken the frame's end marker.
void send(const std::vector<HeadFrame>& frames, const std::filesystem::path& folder) {
    bool pauses = std::any_of(frames.begin(), frames.end(),
                              [](const HeadFrame& frame) { return frame.pauseBeforeTrailer.count() > 0; });
    if (!pauses) {
        runToEnd(streamOf(frames), folder);
        return;
    }
    HeadLine line = HeadLine::existingDevice(gadgetLine);
    auto write = [&](const Bytes& bytes) {
        std::size_t offset = 0;
        ASSERT_EQ(writeBytes(line, bytes, offset, 64), HeadLine::Wait::ready) << "write " << gadgetLine;
        ASSERT_EQ(line.drain(), HeadLine::Wait::ready) << "drain " << gadgetLine;
    };
    Bytes stretch;
    for (const HeadFrame& frame : frames) {
        append(stretch, frame.jpeg);
        if (frame.pauseBeforeTrailer.count() > 0) {
            write(stretch);
            stretch.clear();
            std::this_thread::sleep_for(frame.pauseBeforeTrailer);
        }
        append(stretch, trailer(frame.distance, frame.records));
    }
    write(stretch);
}

// Pauses are dropped here, because streamOf() ignores them. The caller owns the running process
// and must keep the folder until headsim has read its capture.
std::unique_ptr<Child> start(const std::vector<HeadFrame>& frames, const std::filesystem::path& folder) {
    return std::make_unique<Child>(headsim(captureFile(streamOf(frames), folder)));
}
