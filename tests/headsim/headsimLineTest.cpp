// The built headsim's line as the viewer meets it: nothing is sent before the viewer opens it,
// a viewer that closes and reopens it resumes on a frame, signals end it cleanly, the stable
// link and an existing device.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Child.h"
#include "Pty.h"
#include "TempDir.h"
#include "frames/testFrames.h"
#include "lineReader.h"
#include "testStream.h"

using namespace std::chrono_literals;

namespace {
const std::string headsim = HEADSIM_BINARY;

std::vector<std::string> withProgram(std::vector<std::string> args) {
    args.insert(args.begin(), headsim);
    return args;
}

// The device path headsim printed, once it has printed it.
std::string startedOn(Child& head) {
    EXPECT_TRUE(head.waitForOut("\n", 60s)) << head.err();
    return streamingPath(head.out());
}

// Waits until standard output holds `text` `times` times.
bool waitForTimes(Child& head, const std::string& text, int times) {
    auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        int seen = 0;
        for (std::size_t at = head.out().find(text); at != std::string::npos;
             at = head.out().find(text, at + 1)) {
            ++seen;
        }
        if (seen >= times) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        head.waitForOut("\x01", 20ms);  // only takes in what has come meanwhile
    }
}

bool startsWith(const Bytes& bytes, const Bytes& prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}
}  // namespace

// Frames written before the viewer is there would pile up in the line and reach it stale, so
// the stream waits for the first open; the viewer's first bytes are the first frame.
TEST(headsimLine, NothingIsSentBeforeTheReaderOpensTheLine) {
    Child head(withProgram({"--fps", "0"}));
    std::string path = startedOn(head);
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(head.waitForOut("reader opened", 300ms));
    // A glance at the line's queue, over before the head's next look for a reader.
    {
        UniqueFd glance(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        ASSERT_TRUE(glance);
        int queued = -1;
        ASSERT_EQ(ioctl(glance.get(), TIOCINQ, &queued), 0);
        EXPECT_EQ(queued, 0);
    }
    LineReader reader(path);
    EXPECT_TRUE(head.waitForOut("headsim: reader opened the line\n", 60s));
    Bytes first = reader.read(t1.size() + 80 + t2.size() + 80, 5s);
    EXPECT_TRUE(first == concat({t1, trailer(250), t2, trailer(250)}));
    head.signal(SIGTERM);
    EXPECT_EQ(head.wait(30s), 0);
}

// The reader leaves in the middle of a frame, either while the head waits between frames or
// while the head is held up by a full line; what it left behind is never delivered.
TEST(headsimLine, AReaderThatReopensResumesOnAFrame) {
    for (const char* fps : {"100", "0"}) {
        SCOPED_TRACE(std::string("--fps ") + fps);
        Child head(withProgram({"--fps", fps}));
        std::string path = startedOn(head);
        ASSERT_FALSE(path.empty());
        for (int visit = 0; visit < 3; ++visit) {
            SCOPED_TRACE(visit);
            LineReader reader(path);
            Bytes start = reader.read(300, 5s);
            ASSERT_EQ(start.size(), 300u);
            EXPECT_TRUE(startsWith(t1, start) || startsWith(t2, start));
            std::this_thread::sleep_for(50ms);
            reader.close();
            EXPECT_TRUE(
                waitForTimes(head, "headsim: reader closed the line; waiting for it to reopen\n", visit + 1));
            std::this_thread::sleep_for(100ms);
        }
        LineReader reader(path);
        Bytes next = reader.read(t2.size() + 80, 5s);
        EXPECT_TRUE(startsWith(next, concat({t1, trailer(250)})) || next == concat({t2, trailer(250)}));
        head.signal(SIGTERM);
        EXPECT_EQ(head.wait(30s), 0);
        EXPECT_EQ(head.err(), "");
    }
}

TEST(headsimLine, SignalsEndItCleanlyAndRemoveTheLink) {
    enum class Reader { none, reading, stalled };
    struct Case {
        const char* name;
        int signal;
        Reader reader;
    };
    const Case cases[] = {
        {"SIGTERM before any reader", SIGTERM, Reader::none},
        {"SIGINT while a reader reads", SIGINT, Reader::reading},
        {"SIGTERM while a reader lets the line fill up", SIGTERM, Reader::stalled},
        {"SIGHUP, the terminal closed, while a reader reads", SIGHUP, Reader::reading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::path link = dir.path() / "head";
        Child head(withProgram({"--link", link.string(), "--fps", "0"}));
        std::string path = startedOn(head);
        ASSERT_FALSE(path.empty());
        EXPECT_EQ(head.out(), "headsim: streaming on " + path + " via " + link.string() + "\n");
        EXPECT_EQ(std::filesystem::read_symlink(link), path);
        std::optional<LineReader> reader;
        if (c.reader != Reader::none) {
            reader.emplace(link.string());
            EXPECT_TRUE(head.waitForOut("reader opened", 60s));
            if (c.reader == Reader::reading) {
                EXPECT_EQ(reader->read(1000, 5s).size(), 1000u);
            }
            std::this_thread::sleep_for(200ms);
        }
        head.signal(c.signal);
        EXPECT_EQ(head.wait(30s), 0);
        EXPECT_EQ(head.err(), "");
        EXPECT_FALSE(std::filesystem::is_symlink(link));
        EXPECT_EQ(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator());
    }
}

TEST(headsimLine, TheLinkReplacesAnOldOneAndPointsAtTheLine) {
    TempDir dir;
    std::filesystem::path link = dir.path() / "ttyHEAD";
    std::filesystem::create_symlink("/dev/pts/old-run", link);
    Child head(withProgram({"--link", link.string(), "--count", "1", "--linger", "0"}));
    std::string path = startedOn(head);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::filesystem::read_symlink(link), path);
    LineReader reader(link.string());
    EXPECT_TRUE(reader.readToHangUp(5s) == concat({t1, trailer(250)}));
    EXPECT_EQ(head.wait(30s), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
}

// An existing line, here the slave of a pty whose master plays the viewer's end. The line is
// left cooked, as a serial port often is, and would turn each 0A into 0D 0A: headsim sets it
// raw.
TEST(headsimLine, AnExistingDeviceGetsTheSameStream) {
    Pty line;
    {
        UniqueFd slave(::open(line.slavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
        ASSERT_TRUE(slave);
        termios cooked{};
        ASSERT_EQ(tcgetattr(slave.get(), &cooked), 0);
        cooked.c_oflag |= OPOST | ONLCR;
        ASSERT_EQ(tcsetattr(slave.get(), TCSANOW, &cooked), 0);
    }
    TempDir folder;
    Bytes frame = sampleFrame(3000, 21);
    ASSERT_NE(std::find(frame.begin(), frame.end(), 0x0A), frame.end());
    {
        std::ofstream out(folder.path() / "only.jpg", std::ios::binary);
        out.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
    }
    Child head(withProgram({"--device", line.slavePath(), "--frames", folder.path().string(), "--count", "3",
                            "--fps", "0", "--distance", "1234", "--linger", "0.2"}));
    EXPECT_EQ(startedOn(head), line.slavePath());
    Bytes expected = concat({frame, trailer(1234), frame, trailer(1234), frame, trailer(1234)});
    Bytes received;
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (received.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
        unsigned char buffer[256];
        ssize_t got = ::read(line.master(), buffer, sizeof buffer);
        if (got > 0) received.insert(received.end(), buffer, buffer + got);
        if (got <= 0) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(received == expected) << received.size() << " of " << expected.size();
    EXPECT_EQ(head.wait(30s), 0);
    EXPECT_EQ(head.err(), "");
    EXPECT_EQ(head.out(), "headsim: streaming on " + line.slavePath() + "\nheadsim: sent 3 frames\n");
}

// A head that reads its distance sensor once the picture is out: the trailer follows the frame
// only after the pause asked for. The pause starts once the frame's last byte is written, which
// is before the reader has it, so the quiet second read here falls inside the pause however
// slowly the machine runs.
TEST(headsimLine, TheTrailerFollowsTheFrameAfterItsDelay) {
    Child head(withProgram({"--count", "1", "--fps", "0", "--trailer-delay", "4000", "--records", "2",
                            "--distance", "4321", "--linger", "0"}));
    std::string path = startedOn(head);
    ASSERT_FALSE(path.empty());
    LineReader reader(path);
    EXPECT_TRUE(reader.read(t1.size(), 10s) == t1);
    EXPECT_TRUE(reader.read(1, 1s).empty()) << "the trailer came without its delay";
    EXPECT_TRUE(reader.readToHangUp(20s) == trailer(4321, 2));
    EXPECT_EQ(head.wait(30s), 0);
    EXPECT_EQ(head.err(), "");
}
