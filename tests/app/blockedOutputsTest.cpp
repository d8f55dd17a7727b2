// Outputs that the desktop holds up, run as a user would: standard output into a pipe nobody
// reads, a CSV FIFO with no reader or whose reader stops or goes away, a FIFO where the
// overlay's font should be. None of them may hold up the head's reception or a stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Child.h"
#include "Pty.h"
#include "SdlFixture.h"
#include "TempDir.h"
#include "display/window/fontPath.h"
#include "expected.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {
// A head whose writes never wait for long: a viewer that stopped reading must fail the test, not
// hang it.
class Head {
public:
    Head() {
        int flags = ::fcntl(pty_.master(), F_GETFL);
        ::fcntl(pty_.master(), F_SETFL, flags | O_NONBLOCK);
        ::tcgetattr(pty_.master(), &before_);
    }
    const std::string& path() const { return pty_.slavePath(); }

    // False when the viewer took nothing for seconds.
    bool send(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t count = ::write(pty_.master(), bytes.data() + done, bytes.size() - done);
            if (count > 0) {
                done += static_cast<std::size_t>(count);
                continue;
            }
            if (count == -1 && errno != EAGAIN) return false;  // nobody has the line open any more
            pollfd room{pty_.master(), POLLOUT, 0};
            if (::poll(&room, 1, 5000) != 1 || (room.revents & POLLOUT) == 0) return false;
        }
        return true;
    }

    // The line's settings are what they were before the viewer opened it.
    bool settingsBack() const {
        termios now{};
        ::tcgetattr(pty_.master(), &now);
        return now.c_iflag == before_.c_iflag && now.c_oflag == before_.c_oflag &&
               now.c_cflag == before_.c_cflag && now.c_lflag == before_.c_lflag;
    }

private:
    Pty pty_;
    termios before_{};
};

struct Pipe {
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        readEnd.reset(ends[0]);
        writeEnd.reset(ends[1]);
    }
    UniqueFd readEnd;
    UniqueFd writeEnd;
};

// Everything the reader can take now.
void drain(int fd) {
    char buffer[65536];
    while (::read(fd, buffer, sizeof buffer) > 0) {}
}

std::size_t filesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// The head sends frames, one after another, until `done` holds; false when it did not within
// the bound. `done` is asked after every `batch` frames.
bool sendUntil(Head& head, const std::function<Bytes(int)>& frame, const std::function<bool()>& done,
               int batch = 1, std::chrono::seconds bound = 60s) {
    auto deadline = Clock::now() + bound;
    for (int number = 0; !done();) {
        for (int end = number + batch; number < end; ++number) {
            if (Clock::now() > deadline || !head.send(frame(number))) return false;
        }
    }
    return true;
}

// The frames sent with a dump of 80 KB each; the distance names the frame.
const std::vector<Bytes>& bigFrames() {
    static const std::vector<Bytes> frames = [] {
        std::vector<Bytes> made;
        for (unsigned seed = 0; seed < 8; ++seed) made.push_back(sampleFrame(16384, seed));
        return made;
    }();
    return frames;
}
Bytes bigFrame(int number) { return concat({bigFrames()[number % 8], trailer(100 + number % 8, 3)}); }
// A frame of four bytes, for many rows quickly.
Bytes tinyFrame(int number) { return concat({{0xFF, 0xD8, 0xFF, 0xD9}, trailer(200 + number % 50, 2)}); }

fs::path makeFifo(const TempDir& dir) {
    fs::path fifo = dir.path() / "rows.csv";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    return fifo;
}
}  // namespace

// The pipe fills with dumps and is never read; reception and saving go on, Ctrl-C ends the run
// with status 0, the line's settings given back and every file whole.
TEST(BlockedOutputs, StdoutNobodyReadsHoldsUpNeitherReceptionNorTheStop) {
    TempDir dir;
    Head head;
    Pipe stdoutPipe;
    Child viewer({MAIN_BINARY, "-p", head.path(), "-r", "-s"}, dir.path(), withoutDisplay,
                 stdoutPipe.writeEnd.get());
    stdoutPipe.writeEnd.reset();
    ASSERT_TRUE(viewer.waitForErr("No window", 60s)) << viewer.err();

    ASSERT_TRUE(sendUntil(head, bigFrame, [&] {
        return viewer.waitForErr("Standard output is not keeping up", 1ms);
    })) << viewer.err();
    std::size_t savedAtDrop = filesIn(dir.path());
    ASSERT_TRUE(sendUntil(head, bigFrame, [&] { return filesIn(dir.path()) >= savedAtDrop + 10; }))
        << "frames are still received and saved while standard output is held up";

    viewer.signal(SIGINT);
    EXPECT_EQ(viewer.wait(30s), 0) << viewer.err();
    EXPECT_TRUE(head.settingsBack());
    EXPECT_NE(viewer.err().find(" lines were not written"), std::string::npos) << viewer.err();
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const int distance = std::stoi(name.substr(name.find('_') + 1));
        EXPECT_EQ(contentOf(entry.path()), bigFrames()[static_cast<std::size_t>(distance - 100)]);
    }
}

TEST(BlockedOutputs, CsvFifoWithoutReaderEndsTheStartAtOnce) {
    TempDir dir;
    Head head;
    fs::path fifo = makeFifo(dir);
    Child viewer({MAIN_BINARY, "-p", head.path(), "--csv", fifo.string()}, dir.path(), withoutDisplay);
    EXPECT_EQ(viewer.wait(30s), 1) << viewer.err();
    EXPECT_NE(
        viewer.err().find("Failed to open CSV file " + fifo.string() + ": a FIFO that no program reads"),
        std::string::npos)
        << viewer.err();
}

// The reader takes the header and stops reading: rows are dropped, told once when it starts and
// once when the reader catches up, and counted in the summary; distance lines never stop.
TEST(BlockedOutputs, CsvReaderThatStopsReadingDropsRowsNotFrames) {
    TempDir dir;
    Head head;
    fs::path fifo = makeFifo(dir);
    UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader);
    // A pipe of one page fills after a few dozen rows.
    ::fcntl(reader.get(), F_SETPIPE_SZ, 4096);
    Child viewer({MAIN_BINARY, "-p", head.path(), "--csv", fifo.string(), "--summary"}, dir.path(),
                 withoutDisplay);
    ASSERT_TRUE(viewer.waitForOut("OPENED!", 60s)) << viewer.err();
    const std::string stalled = "CSV file " + fifo.string() + " is not keeping up";
    ASSERT_TRUE(sendUntil(
        head, tinyFrame, [&] { return viewer.waitForErr(stalled, 1ms); }, 100))
        << viewer.err();
    std::size_t linesAtDrop = countOf(viewer.out(), " Distance: ");
    ASSERT_TRUE(sendUntil(
        head, tinyFrame,
        [&] {
            viewer.waitForOut("\x01", 1ms);
            return countOf(viewer.out(), " Distance: ") >= linesAtDrop + 200;
        },
        100))
        << "distance lines go on";

    ASSERT_TRUE(sendUntil(
        head, tinyFrame,
        [&] {
            drain(reader.get());
            return viewer.waitForErr("CSV file " + fifo.string() + " keeps up again: ", 1ms);
        },
        10))
        << viewer.err();
    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.wait(30s), 0) << viewer.err();
    EXPECT_EQ(countOf(viewer.err(), stalled), 1u) << viewer.err();
    EXPECT_NE(viewer.err().find("Summary: not written: "), std::string::npos) << viewer.err();
    EXPECT_TRUE(head.settingsBack());
}

// The reader goes away: one failure of that output (EPIPE), no death by SIGPIPE, the run goes
// on and ends with status 0.
TEST(BlockedOutputs, ReaderThatGoesAwayIsOneFailureOfItsOutput) {
    struct Case {
        const char* name;
        bool csv;
        std::string failure;
    };
    for (const Case& each : {Case{"csv", true, "Failed to write CSV file "},
                             Case{"stdout", false, "Failed to write standard output: "}}) {
        SCOPED_TRACE(each.name);
        TempDir dir;
        Head head;
        fs::path fifo = makeFifo(dir);
        Pipe stdoutPipe;
        UniqueFd reader(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        std::vector<std::string> args{MAIN_BINARY, "-p", head.path()};
        if (each.csv) args.insert(args.end(), {"--csv", fifo.string()});
        Child viewer(args, dir.path(), withoutDisplay, each.csv ? -1 : stdoutPipe.writeEnd.get());
        stdoutPipe.writeEnd.reset();
        ASSERT_TRUE(viewer.waitForErr("No window", 60s)) << viewer.err();
        reader.reset();
        stdoutPipe.readEnd.reset();
        const std::string told =
            each.failure + (each.csv ? fifo.string() + ": " : "") + "Broken pipe; no more ";
        ASSERT_TRUE(sendUntil(
            head, tinyFrame, [&] { return viewer.waitForErr(told, 1ms); }, 10))
            << viewer.err();
        ASSERT_TRUE(head.send(tinyFrame(0)));
        viewer.signal(SIGTERM);
        EXPECT_EQ(viewer.wait(30s), 0) << viewer.err();
        EXPECT_EQ(countOf(viewer.err(), each.failure), 1u) << viewer.err();
        EXPECT_TRUE(head.settingsBack());
    }
}

// A FIFO bound over the overlay's font, in a mount namespace of the viewer's own: the window
// comes up on a real X server without the overlay, and frames are shown.
TEST(BlockedOutputs, FifoWhereTheFontShouldBeIsNoOverlay) {
    if (!XvfbServer::installed()) GTEST_SKIP() << "Xvfb is not installed: no X server for a real window";
    XvfbServer xvfb;
    std::optional<std::string> font = findOverlayFont();
    if (!font) GTEST_SKIP() << "no DejaVu font installed";
    if (::access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "unshare (util-linux) is missing";
    RunResult probe = run({"/usr/bin/unshare", "--mount", "true"});
    if (probe.status != 0) GTEST_SKIP() << "no mount namespace here: " << probe.err;
    TempDir dir;
    Head head;
    fs::path fifo = dir.path() / "font.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string script = "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"";
    Child viewer({"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh",
                  fifo.string(), *font, MAIN_BINARY, "-p", head.path(), "--osd"},
                 dir.path(), {{"SDL_VIDEODRIVER", std::nullopt}});
    ASSERT_TRUE(
        viewer.waitForErr("No overlay: failed to open the font " + *font + ": not a regular file", 60s))
        << viewer.err();
    ASSERT_TRUE(viewer.waitForOut("OPENED!", 60s)) << viewer.err();
    ASSERT_TRUE(head.send(tinyFrame(0)));
    ASSERT_TRUE(head.send(tinyFrame(1)));
    EXPECT_TRUE(viewer.waitForOut(" Distance: ", 60s)) << viewer.err();
    viewer.signal(SIGTERM);
    EXPECT_EQ(viewer.wait(30s), 0) << viewer.err();
}
