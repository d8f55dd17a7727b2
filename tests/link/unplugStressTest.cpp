// The head unplugged and plugged in again at random moments, thousands of times: inside a
// frame, between its end marker and its trailer, inside the trailer, while the receiver reads,
// and while it reopens the device. Frames are lost with the head, but every frame that is saved
// must be byte-exact and carry its own distance. UNPLUG_CYCLES sets the number of cycles
// (scripts/soak runs many more than the suite does), UNPLUG_SEED the moments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "CapturedStream.h"
#include "Pty.h"
#include "TempDir.h"
#include "expected.h"
#include "link/Receiver.h"
#include "os/ConsoleQueues.h"
#include "os/StopSignal.h"
#include "records/FrameLog.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
int fromEnvironment(const char* name, int otherwise) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::atoi(text) : otherwise;
}

// Where in the head's stream the unplug falls.
enum class Moment { insideFrame, beforeTrailer, insideTrailer, afterTrailer, whileReopening, count };

// Whether a file of the frame with this distance has been saved.
using Saved = std::function<bool(int distance)>;

// The head behind a fixed path that the receiver reopens, and the frames it has sent, each
// with a distance of its own. `out` and `err` are what the receiver prints, to see it ready on
// each line.
class UnpluggingHead {
public:
    UnpluggingHead(fs::path link, unsigned seed, const CapturedStream& out, const CapturedStream& err,
                   Saved saved)
        : link_(std::move(link)), random_(seed), out_(out), err_(err), saved_(std::move(saved)) {}

    void plug() {
        pty_ = std::make_unique<Pty>();
        fs::path fresh = link_;
        fresh += ".new";
        fs::create_symlink(pty_->slavePath(), fresh);
        fs::rename(fresh, link_);
    }

    // Removes the node, then hangs up: what the receiver has not read is gone.
    void unplug() {
        fs::remove(link_);
        pty_->hangUp();
        pty_.reset();
    }

    // The receiver has opened and configured this line, and thrown away what the line held
    // before: it runs at the speed the receiver sets, and every open it reported has been
    // followed by the end of its set-up.
    bool configured() const {
        termios line{};
        if (tcgetattr(pty_->master(), &line) != 0 || cfgetospeed(&line) != B115200) return false;
        std::string text = out_.text();
        std::string errors = err_.text();
        // A line that went away while it was being set up ends its set-up with a failure.
        return countOf(text, "successfully opened stream") == countOf(text, "OPENED!\n") +
                                                                  countOf(errors, "Error in tcgetattr") +
                                                                  countOf(errors, "Error in tcsetattr");
    }

    bool waitConfigured() {
        return eventually([&] { return configured(); }, 10s, 0ms);
    }

    // A frame of its own, with a distance no other frame has and no FF in it.
    std::pair<Bytes, int> nextFrame() {
        ++frames_;
        do {
            distance_ = distance_ % 0xFEFE + 1;
        } while ((distance_ & 0xFF) == 0xFF);
        int distance = distance_;
        Bytes frame = sampleFrame(100 + random_() % 3000, frames_);
        sent_[distance] = frame;
        return {frame, distance};
    }

    // Writes in pieces of the sizes that matter against 64-byte reads, now and then pausing
    // so that the receiver takes a piece on its own.
    void write(const Bytes& bytes, std::size_t from, std::size_t to) {
        static constexpr std::size_t chunks[] = {1, 63, 64, 65, 700, 4096};
        std::size_t chunk = chunks[random_() % std::size(chunks)];
        for (std::size_t at = from; at < to;) {
            std::size_t piece = std::min(chunk, to - at);
            pty_->write(Bytes(bytes.begin() + at, bytes.begin() + at + piece));
            at += piece;
            if (random_() % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random_() % 300));
        }
    }

    // A moment for the hang-up to land in whatever the receiver is doing with the bytes.
    void jitter() {
        unsigned wait = random_() % 4;
        if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(random_() % (wait * 200)));
    }

    void cycle() {
        plug();
        Moment moment = static_cast<Moment>(random_() % static_cast<unsigned>(Moment::count));
        if (moment == Moment::whileReopening) {
            std::this_thread::sleep_for(std::chrono::microseconds(random_() % 3000));
            unplug();
            return;
        }
        if (!waitConfigured()) {
            ADD_FAILURE() << "the receiver did not reopen the head";
            return;
        }
        std::vector<int> wholeFrames;
        for (unsigned whole = random_() % 3; whole > 0; --whole) {
            auto [frame, distance] = nextFrame();
            wholeFrames.push_back(distance);
            Bytes bytes = concat({frame, trailer(distance)});
            // The trailer in one write or cut into the frame's pieces, which split it.
            bool apart = random_() % 2 == 0;
            write(bytes, 0, apart ? frame.size() : bytes.size());
            if (apart) {
                // Now and then the trailer comes after a pause, as from a head that reads its
                // distance sensor once the picture is out.
                if (random_() % 4 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1 + random_() % 60));
                pty_->write(Bytes(bytes.begin() + static_cast<long>(frame.size()), bytes.end()));
            }
        }
        auto [frame, distance] = nextFrame();
        Bytes bytes = concat({frame, trailer(distance)});
        switch (moment) {
            case Moment::insideFrame:
                write(bytes, 0, 2 + random_() % (frame.size() - 3));
                break;
            case Moment::beforeTrailer:
                write(bytes, 0, frame.size());
                break;
            case Moment::insideTrailer:
                write(bytes, 0, frame.size());
                pty_->write(Bytes(bytes.begin() + static_cast<long>(frame.size()),
                                  bytes.begin() + static_cast<long>(frame.size() + 1 + random_() % 79)));
                break;
            default:
                write(bytes, 0, frame.size());
                pty_->write(Bytes(bytes.begin() + static_cast<long>(frame.size()), bytes.end()));
                break;
        }
        // Whatever becomes of the last frame, those before it reached a receiver that was
        // ready for them, each with its trailer and the start of the next frame behind it:
        // every one of them is saved before the head goes away.
        for (int distance : wholeFrames) {
            if (!eventually([&] { return saved_(distance); }, 60s)) {
                ADD_FAILURE() << "the whole frame of " << distance << " mm was not saved";
            }
        }
        whole_ += wholeFrames.size();
        jitter();
        unplug();
    }

    const std::map<int, Bytes>& sent() const { return sent_; }
    // Frames sent whole to a ready receiver, the frame that an unplug cut excepted.
    std::size_t whole() const { return whole_; }

private:
    fs::path link_;
    std::mt19937 random_;
    std::unique_ptr<Pty> pty_;
    unsigned frames_ = 0;
    int distance_ = 0;
    std::map<int, Bytes> sent_;
    std::size_t whole_ = 0;
    const CapturedStream& out_;
    const CapturedStream& err_;
    Saved saved_;
};

struct Tally {
    int saved = 0;
    int holed = 0;          // matches no frame that was sent
    int misattributed = 0;  // another frame's bytes, or a distance never sent
    std::vector<std::string> examples;
};

// "N_D_mm.jpg" must hold the frame sent with distance D, byte for byte.
Tally check(const fs::path& folder, const std::map<int, Bytes>& sent) {
    Tally tally;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        std::size_t first = name.find('_');
        int distance = std::atoi(name.c_str() + first + 1);
        Bytes content = contentOf(entry.path());
        ++tally.saved;
        auto own = sent.find(distance);
        if (own != sent.end() && own->second == content) continue;
        // Another frame whole is misattributed; bytes that make no frame sent are holed.
        std::string holds;
        for (const auto& [other, frame] : sent) {
            if (frame == content) holds = " holds the frame of " + std::to_string(other) + " mm";
        }
        (holds.empty() && own != sent.end() ? tally.holed : tally.misattributed) += 1;
        if (holds.empty() && own != sent.end()) {
            // Where its own frame and the file part tells what was lost or added.
            const Bytes& frame = own->second;
            std::size_t head = 0;
            while (head < frame.size() && head < content.size() && frame[head] == content[head]) ++head;
            std::size_t tail = 0;
            while (tail < frame.size() - head && tail < content.size() - head &&
                   frame[frame.size() - 1 - tail] == content[content.size() - 1 - tail])
                ++tail;
            holds = " differs from its own frame of " + std::to_string(frame.size()) + " bytes after byte " +
                    std::to_string(head) + ", the last " + std::to_string(tail) + " bytes alike";
        }
        if (holds.empty()) holds = " holds no frame sent";
        if (tally.examples.size() < 10) {
            tally.examples.push_back(name + " (" + std::to_string(content.size()) + " bytes)" + holds);
        }
    }
    return tally;
}
}  // namespace

TEST(UnplugStress, EverySavedFrameIsWholeAndCarriesItsOwnDistance) {
    TempDir dir;
    fs::path previous = fs::current_path();
    fs::create_directory(dir.path() / "images");
    fs::current_path(dir.path() / "images");
    // A CSV FIFO whose reader never reads, of one page: full after a few dozen rows. It may not
    // hold up reception.
    const fs::path csv = dir.path() / "rows.csv";
    ASSERT_EQ(::mkfifo(csv.c_str(), 0600), 0);
    UniqueFd csvReader(::open(csv.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ::fcntl(csvReader.get(), F_SETPIPE_SZ, 4096);
    FrameLog log;
    ASSERT_EQ(log.openCsv(csv.string()), "");
    // Standard output into a pipe of one page that nobody reads: it may not hold up reception
    // either. The test still sees every line on its way there.
    int stalled[2];
    ASSERT_EQ(::pipe2(stalled, O_CLOEXEC), 0);
    UniqueFd stalledRead(stalled[0]), stalledWrite(stalled[1]);
    ::fcntl(stalledWrite.get(), F_SETPIPE_SZ, 4096);
    UniqueFd quiet(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    ConsoleQueues console(stalledWrite.get(), quiet.get());
    CapturedStream out(std::cout, true);
    CapturedStream err(std::cerr, true);
    const int seed = fromEnvironment("UNPLUG_SEED", 1);
    const fs::path images = dir.path() / "images";
    auto saved = [&images](int distance) {
        for (const auto& entry : fs::directory_iterator(images))
            if (entry.path().filename().string().ends_with("_" + std::to_string(distance) + "_mm.jpg"))
                return true;
        return false;
    };
    UnpluggingHead head(dir.path() / "ttyHEAD", static_cast<unsigned>(seed), out, err, saved);

    StopSignal stop;
    Receiver receiver(nullptr);
    receiver.setStopSignal(&stop);
    receiver.addFrameSink(&log);
    receiver.setOpenRetryPause(1'000'000L);  // 1 ms: thousands of replugs in a test's time
    // Every trailer here follows its frame at once, unless the head goes away first; a writer
    // held up by a loaded machine must not pass for a head that sent no trailer.
    receiver.setTrailerQuietMs(250);
    head.plug();
    receiver.openStream((dir.path() / "ttyHEAD").c_str());
    receiver.initSerial();
    std::thread worker([&] {
        while (!stop.requested()) receiver.fillBuffer(true);
    });
    head.unplug();

    const int cycles = fromEnvironment("UNPLUG_CYCLES", 300);
    for (int i = 0; i < cycles && !testing::Test::HasFailure(); ++i) head.cycle();

    // A last frame proves that the receiver still follows the head.
    head.plug();
    ASSERT_TRUE(head.waitConfigured());
    auto [frame, distance] = head.nextFrame();
    head.write(concat({frame, trailer(distance)}), 0, frame.size() + 80);
    const bool last = eventually([&] { return saved(distance); });
    stop.request();
    worker.join();
    receiver.closeStream();
    const auto now = std::chrono::steady_clock::now();
    log.finishCsv(now);
    console.finishOutput(now);
    EXPECT_GT(log.rowsLost(), 0u) << "rows were left to the stalled CSV reader, not waited for";
    EXPECT_GT(console.outputLost(), 0u) << "lines were left to the stalled standard output";
    // The queue's writer may still be inside a write on this end, as the viewer's on its
    // standard output until the process ends: the descriptor is left open.
    static_cast<void>(stalledWrite.release());
    Tally tally = check(fs::current_path(), head.sent());
    fs::current_path(previous);

    std::printf(
        "unplug stress: seed %d, %d cycles, %zu frames sent, %zu of them whole, %d saved, %d holed, %d "
        "misattributed\n",
        seed, cycles, head.sent().size(), head.whole(), tally.saved, tally.holed, tally.misattributed);
    EXPECT_TRUE(last) << "no frame after the last replug was saved";
    EXPECT_EQ(tally.holed, 0);
    EXPECT_EQ(tally.misattributed, 0);
    for (const std::string& example : tally.examples) ADD_FAILURE() << "wrong file " << example;
    // Each whole frame was seen saved as it went; the last frame is one more.
    EXPECT_GE(tally.saved, static_cast<int>(head.whole()) + 1) << "frames that got through were lost again";
}
