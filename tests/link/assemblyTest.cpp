// Frame assembly through a pseudo-terminal: the real open, line set-up and reads.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "CapturedStream.h"
#include "Pty.h"
#include "TempDir.h"
#include "frames/testFrames.h"
#include "link/Receiver.h"
#include "testStream.h"
#include "waiting.h"

using namespace std::chrono_literals;

namespace {
// Bytes that hold no marker: no 0xFF at all.
Bytes garbage(std::size_t size, unsigned seed, unsigned char last = 0x00) {
    std::mt19937 random(seed);
    Bytes bytes(size);
    for (unsigned char& byte : bytes) byte = static_cast<unsigned char>(random() % 0xFF);
    if (size > 0 && last != 0x00) bytes.back() = last;
    return bytes;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + from, bytes.begin() + to);
}

// A head on a pty of its own and a receiver that has opened it.
struct OpenedHead {
    OpenedHead() {
        receiver.openStream(head.slavePath().c_str());
        receiver.initSerial();
    }
    ~OpenedHead() { receiver.closeStream(); }
    Pty head;
    Receiver receiver{nullptr};
};

class Assembly : public ::testing::Test {
protected:
    void SetUp() override { open(pty.slavePath()); }

    void open(const std::string& path) {
        receiver.openStream(path.c_str());
        receiver.initSerial();
    }

    // Receives one frame and gives what was published.
    Bytes receive() {
        EXPECT_EQ(receiver.fillBuffer(false), 1);
        return receiver.frameSlots[receiver.currentFrameIndex];
    }

    void TearDown() override { receiver.closeStream(); }

    // Opens the head again through a link that goes away with it, as a device node does. The
    // pty's own number may be given to another pty at once, so no test reopens it by number.
    void openThroughLink() {
        std::filesystem::create_symlink(pty.slavePath(), link);
        receiver.closeStream();
        open(link);
    }

    void unplug() {
        std::filesystem::remove(link);
        pty.hangUp();
    }

    // Once the receiver retries its open of the missing device, `replugged` appears at the link.
    // What the head sends before the line is set up again is flushed, so this waits for that.
    void replug(const Pty& replugged) {
        std::size_t opened = countOf(out.text(), "OPENED!\n");
        ASSERT_TRUE(eventually(
            [&] { return err.text().find("Failed to open CDC device file") != std::string::npos; }));
        std::filesystem::path fresh = dir.path() / "ttyHEAD.new";
        std::filesystem::create_symlink(replugged.slavePath(), fresh);
        std::filesystem::rename(fresh, link);
        ASSERT_TRUE(eventually([&] { return countOf(out.text(), "OPENED!\n") == opened + 1; }));
    }

    TempDir dir;
    std::filesystem::path link = dir.path() / "ttyHEAD";
    CapturedStream out{std::cout};
    CapturedStream err{std::cerr};
    Pty pty;
    Receiver receiver{nullptr};
};
}  // namespace

namespace {
// How a stream is cut into the head's writes: pieces of a fixed size, of random sizes up to a
// bound, or each frame with its trailer in one write.
struct Writes {
    const char* name;
    std::size_t size;  // fixed size; 0 for the others
    std::size_t randomUpTo;
};

// Fixed sizes pause after each write, so that the reader, which is the faster, takes each write
// in a read of its own.
void writeStream(Pty& head, const std::vector<Bytes>& pieces, const Writes& writes) {
    std::mt19937 random(99);
    Bytes all;
    for (const Bytes& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
    if (writes.size != 0) {
        head.write(all, writes.size, 100us);
    } else if (writes.randomUpTo != 0) {
        for (std::size_t at = 0; at < all.size();) {
            std::size_t size = std::min<std::size_t>(1 + random() % writes.randomUpTo, all.size() - at);
            head.write(slice(all, at, at + size));
            at += size;
        }
    } else {
        for (const Bytes& piece : pieces) head.write(piece);
    }
}
}  // namespace

// Frames of every size, tiny ones among them, and one with a thumbnail, back to back behind
// trailers of 2 to 20 records: each comes out byte-exact under its own distance, however the
// head's writes fall into reads.
TEST(AssemblyReads, EveryFrameUnderItsOwnDistanceWhateverTheReads) {
    std::vector<Bytes> frames = {
        sampleFrame(3000, 1), sampleFrame(20, 2),
        sampleFrame(65, 3),   sampleFrame(4, 4),
        sampleFrame(1500, 5), withThumbnail(Bytes(t1.begin(), t1.end()), Bytes(t2.begin(), t2.end())),
        sampleFrame(66, 8),   sampleFrame(130, 9)};
    const int records[] = {2, 3, 20, 5, 19, 2, 4, 20};
    std::vector<Bytes> pieces = {garbage(100, 10)};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        pieces.push_back(concat({frames[i], trailer(static_cast<int>(100 + i), records[i % 8])}));
    }
    pieces.push_back({0xFF, 0xD8});  // the next frame begins, ending the last window
    const Writes cases[] = {{"reads of 1 byte", 1, 0},
                            {"writes of 63 bytes", 63, 0},
                            {"writes of 64 bytes", 64, 0},
                            {"writes of 65 bytes", 65, 0},
                            {"random writes up to 4096 bytes", 0, 4096},
                            {"whole frames", 0, 0}};
    for (const Writes& writes : cases) {
        SCOPED_TRACE(writes.name);
        CapturedStream out(std::cout);
        CapturedStream err(std::cerr);
        OpenedHead opened;
        Receiver& receiver = opened.receiver;
        // These writes come without pauses; a loaded machine must not make them look like a
        // head gone quiet inside a trailer.
        receiver.setTrailerQuietMs(1000);
        std::thread writer([&] { writeStream(opened.head, pieces, writes); });
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            receiver.fillBuffer(false);
            EXPECT_EQ(receiver.frameSlots[receiver.currentFrameIndex], frames[i]);
            EXPECT_EQ(receiver.distance, static_cast<int>(100 + i));
        }
        writer.join();
        EXPECT_EQ(err.text(), "");
    }
}

// A head that pauses behind its frame, after a short trailer or none: the frame is published at
// once with the distance that arrived, before the head sends anything more.
TEST(AssemblyReads, AQuietLineEndsTheWindow) {
    struct Case {
        const char* name;
        Bytes behind;
        int distance;
    };
    const Case cases[] = {
        {"two records", trailer(321, 2), 321},
        {"two records and the start of a third", concat({trailer(322, 2), {0xFF, 0x69}}), 322},
        {"a lone record", trailer(5, 1), 77},
        {"no trailer", {}, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out(std::cout);
        OpenedHead opened;
        Receiver& receiver = opened.receiver;
        receiver.distance = 77;
        Bytes frame = sampleFrame(700, 11);
        std::atomic<bool> received{false};
        std::thread reader([&] {
            receiver.fillBuffer(false);
            received = true;
        });
        opened.head.write(concat({frame, c.behind}));
        EXPECT_TRUE(eventually([&] { return received.load(); }, 2000ms)) << "the frame waits for more bytes";
        if (!received) opened.head.write(concat({sampleFrame(100, 12), trailer(1, 3)}));
        reader.join();
        EXPECT_EQ(receiver.frameSlots[receiver.currentFrameIndex], frame);
        EXPECT_EQ(receiver.distance, c.distance);
        EXPECT_NE(out.text().find(" Distance: " + std::to_string(c.distance) + "  mm\n"), std::string::npos);
    }
}

TEST_F(Assembly, MarkersSplitBetweenShortReadsAreJoined) {
    Bytes frame = sampleFrame(500, 5);
    // The start marker's FF ends one read and its D8 begins the next; the same for the end marker.
    Bytes lead = concat({garbage(20, 6), {0xFF}});
    Bytes body = slice(frame, 1, frame.size() - 1);
    std::thread head([&] {
        for (const Bytes& piece : {lead, body, concat({{0xD9}, trailer(80)})}) {
            pty.write(piece);
            std::this_thread::sleep_for(50ms);
        }
    });
    EXPECT_EQ(receive(), frame);
    head.join();
    EXPECT_EQ(receiver.distance, 80);
}

TEST_F(Assembly, PacketLayouts) {
    Bytes frame = sampleFrame(300, 7);
    Bytes small = sampleFrame(20, 8);
    Bytes endAtSeam = sampleFrame(129, 9);     // from offset 0 its FF D9 straddles packets 2 and 3
    Bytes startSeamEnd = sampleFrame(65, 10);  // its FF D9 straddles the start packet's seam
    struct Case {
        const char* name;
        Bytes stream;
        Bytes expected;
    };
    const Case cases[] = {
        {"start marker at bytes 0 and 1", concat({frame, trailer(1)}), frame},
        {"start marker at bytes 62 and 63", concat({garbage(62, 11), frame, trailer(1)}), frame},
        {"start marker straddling two packets", concat({garbage(63, 12), frame, trailer(1)}), frame},
        {"FF at the seam followed by another byte",
         concat({garbage(63, 13, 0xFF), {0x12}, garbage(30, 14), frame, trailer(1)}), frame},
        {"an end marker ahead of any start is dropped",
         concat({{0xFF, 0xD9}, garbage(70, 15), frame, trailer(1)}), frame},
        {"end marker straddling two packets", concat({endAtSeam, trailer(1)}), endAtSeam},
        {"two end markers in one packet: the first closes", concat({frame, {0xFF, 0xD9}, trailer(1)}), frame},
        {"a frame that begins and ends in one packet is cut at its end marker",
         concat({small, trailer(1), frame, trailer(1)}), small},
        {"an end marker at the seam behind the start packet",
         concat({startSeamEnd, trailer(1), frame, trailer(1)}), startSeamEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.stream.size(), 4000u) << "written whole, the stream must fit the line's queue";
        OpenedHead opened;
        Receiver& fresh = opened.receiver;
        // Queued whole on the line before the first read, the stream is read in whole 64-byte
        // packets, which puts the markers where each case says.
        opened.head.write(c.stream);
        auto queued = [&] {
            int count = 0;
            return ioctl(fresh.fd, FIONREAD, &count) == 0 ? static_cast<std::size_t>(count) : 0;
        };
        ASSERT_TRUE(eventually([&] { return queued() == c.stream.size(); }))
            << queued() << " of " << c.stream.size() << " bytes reached the line";
        fresh.fillBuffer(false);
        EXPECT_EQ(fresh.frameSlots[fresh.currentFrameIndex], c.expected);
        EXPECT_EQ(fresh.markerPending, 0);
    }
}

namespace {
void ignoreSignal(int) {}
}  // namespace

// The line is read only once it has bytes, so a signal lands in the wait for them, which goes on.
TEST_F(Assembly, AnInterruptedWaitAddsNothing) {
    struct sigaction action {};
    action.sa_handler = ignoreSignal;  // no SA_RESTART: the wait fails with EINTR
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);

    Bytes frame = sampleFrame(1000, 16);
    Bytes received;
    std::thread reader([&] { received = receive(); });
    pty.write(slice(frame, 0, 400));
    std::this_thread::sleep_for(100ms);  // the reader waits for its next bytes
    pthread_kill(reader.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(50ms);
    pty.write(concat({slice(frame, 400, frame.size()), trailer(5)}));
    reader.join();
    EXPECT_EQ(received, frame);
    EXPECT_EQ(err.text(), "");
}

TEST_F(Assembly, AFrameWithoutEndIsDroppedAtTheBound) {
    Bytes frame = sampleFrame(2000, 17);
    Bytes endless = concat({{0xFF, 0xD8}, Bytes(maxFrameBytes + 100000, 0x00)});
    std::thread head([&] { pty.write(concat({endless, frame, trailer(9)})); });
    EXPECT_EQ(receive(), frame);
    head.join();
    EXPECT_EQ(err.text(),
              "Dropped frame: no end marker within " + std::to_string(maxFrameBytes) + " bytes\n");
}

TEST_F(Assembly, AHeadUnpluggedMidFrameIsReopenedWhenItComesBack) {
    openThroughLink();
    Bytes frame = sampleFrame(1500, 18);
    Bytes received;
    std::thread reader([&] { received = receive(); });
    pty.write(slice(frame, 0, 700));
    std::this_thread::sleep_for(50ms);
    unplug();
    // Unplugged: the device node is gone, so the receiver retries the open.
    Pty replugged;
    replug(replugged);
    replugged.write(concat({frame, trailer(42)}));
    reader.join();

    EXPECT_EQ(received, frame);
    EXPECT_EQ(receiver.distance, 42);
    // A hung-up pty fails the pending read with EIO, or ends it as end of file.
    EXPECT_TRUE(err.text().starts_with("Error in read\nLost CDC device (Input/output error), reopening " +
                                       link.string() + "\nFailed to open CDC device file\n") ||
                err.text().starts_with("Lost CDC device (end of file), reopening " + link.string() +
                                       "\nFailed to open CDC device file\n"))
        << err.text();
}

// A head unplugged right behind its frame: the frame goes on at once with the distance held
// from before, and the next read finds the head gone and opens it again.
TEST_F(Assembly, AHeadLostRightBehindItsFrameGivesTheFrameFirst) {
    openThroughLink();
    receiver.distance = 64;
    receiver.setTrailerStartMs(60000);  // only the hang-up can end this window

    Bytes frame = sampleFrame(1200, 19);
    std::atomic<bool> received{false};
    std::thread reader([&] {
        receiver.fillBuffer(false);
        received = true;
    });
    pty.write(frame);
    std::this_thread::sleep_for(100ms);
    unplug();
    ASSERT_TRUE(eventually([&] { return received.load(); })) << "the frame waits for the head";
    reader.join();
    EXPECT_EQ(receiver.frameSlots[receiver.currentFrameIndex], frame);
    EXPECT_EQ(receiver.distance, 64);
    EXPECT_EQ(err.text(), "");

    Bytes next = sampleFrame(800, 20);
    std::thread again([&] { received = receive() == next; });
    Pty replugged;
    replug(replugged);
    replugged.write(concat({next, trailer(43, 2), {0xFF, 0xD8}}));
    again.join();
    EXPECT_TRUE(received);
    EXPECT_EQ(receiver.distance, 43);
    EXPECT_NE(err.text().find("Lost CDC device ("), std::string::npos);
}
