// Frame assembly through a pseudo-terminal: the real open, line set-up and reads.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <random>
#include <thread>

#include "waiting.h"
#include "CapturedStream.h"
#include "Pty.h"
#include "TempDir.h"
#include "testStream.h"
#include "link/Receiver.h"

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

    CapturedStream out{std::cout};
    CapturedStream err{std::cerr};
    Pty pty;
    Receiver receiver{nullptr};
};
}  // namespace

TEST_F(Assembly, FramesComeOutByteExactAtEveryChunking) {
    Bytes first = sampleFrame(3000, 1);
    Bytes second = sampleFrame(777, 2);
    Bytes stream = concat({garbage(100, 3), first, trailer(250), garbage(200, 4), second, trailer(300)});
    for (std::size_t chunk : {std::size_t(1), std::size_t(37), std::size_t(63), std::size_t(64),
                              std::size_t(65), stream.size()}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        std::thread head([&] { pty.write(stream, chunk, 200us); });
        EXPECT_EQ(receive(), first);
        EXPECT_EQ(receive(), second);
        head.join();
        if (chunk == stream.size()) {
            // Written at once, each trailer read finds a full window.
            EXPECT_EQ(receiver.distance, 300);
        }
    }
    EXPECT_EQ(err.text(), "");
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
    Bytes endAtSeam = sampleFrame(129, 9);  // from offset 0 its FF D9 straddles packets 2 and 3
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
        {"FF at the seam followed by another byte", concat({garbage(63, 13, 0xFF), {0x12}, garbage(30, 14), frame,
                                                            trailer(1)}), frame},
        {"an end marker ahead of any start is dropped", concat({{0xFF, 0xD9}, garbage(70, 15), frame, trailer(1)}),
         frame},
        {"end marker straddling two packets", concat({endAtSeam, trailer(1)}), endAtSeam},
        {"two end markers in one packet: the first closes", concat({frame, {0xFF, 0xD9}, trailer(1)}), frame},
        {"a frame that begins and ends in one packet runs on to the next end marker",
         concat({small, trailer(1), frame, trailer(1)}), concat({small, trailer(1), frame})},
        {"no end marker at the seam behind the start packet",
         concat({startSeamEnd, trailer(1), frame, trailer(1)}), concat({startSeamEnd, trailer(1), frame})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.stream.size(), 4000u) << "written whole, the stream must fit the line's queue";
        Pty head;
        Receiver fresh(nullptr);
        fresh.openStream(head.slavePath().c_str());
        fresh.initSerial();
        // Written before the first read, the stream is read in whole 64-byte packets.
        head.write(c.stream);
        std::this_thread::sleep_for(20ms);
        fresh.fillBuffer(false);
        EXPECT_EQ(fresh.frameSlots[fresh.currentFrameIndex], c.expected);
        EXPECT_EQ(fresh.markerPending, 0);
        fresh.closeStream();
    }
}

namespace {
void ignoreSignal(int) {}
}

TEST_F(Assembly, AnInterruptedReadAddsNothing) {
    struct sigaction action{};
    action.sa_handler = ignoreSignal;  // no SA_RESTART: the read fails with EINTR
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);

    Bytes frame = sampleFrame(1000, 16);
    Bytes received;
    std::thread reader([&] { received = receive(); });
    pty.write(slice(frame, 0, 400));
    std::this_thread::sleep_for(100ms);  // the reader waits in its next read
    pthread_kill(reader.native_handle(), SIGUSR1);
    std::this_thread::sleep_for(50ms);
    pty.write(concat({slice(frame, 400, frame.size()), trailer(5)}));
    reader.join();
    EXPECT_EQ(received, frame);
    EXPECT_EQ(err.text(), "Error in read\n");
}

TEST_F(Assembly, AFrameWithoutEndIsDroppedAtTheBound) {
    Bytes frame = sampleFrame(2000, 17);
    Bytes endless = concat({{0xFF, 0xD8}, Bytes(maxFrameBytes + 100000, 0x00)});
    std::thread head([&] { pty.write(concat({endless, frame, trailer(9)})); });
    EXPECT_EQ(receive(), frame);
    head.join();
    EXPECT_EQ(err.text(), "Dropped frame: no end marker within " + std::to_string(maxFrameBytes) + " bytes\n");
}

TEST_F(Assembly, AHeadUnpluggedMidFrameIsReopenedWhenItComesBack) {
    TempDir dir;
    std::filesystem::path link = dir.path() / "ttyHEAD";
    std::filesystem::create_symlink(pty.slavePath(), link);
    receiver.closeStream();
    open(link);

    Bytes frame = sampleFrame(1500, 18);
    Bytes received;
    std::thread reader([&] { received = receive(); });
    pty.write(slice(frame, 0, 700));
    std::this_thread::sleep_for(50ms);
    // Unplugging takes the device node away with the device. The pty's own number may be
    // taken by another pty at once, so the test never reopens a pty by its number.
    std::filesystem::remove(link);
    pty.hangUp();

    // Unplugged: the device node is gone, so the receiver retries the open.
    ASSERT_TRUE(eventually([&] { return err.text().find("Failed to open CDC device file") != std::string::npos; }));
    Pty replugged;
    std::filesystem::path fresh = dir.path() / "ttyHEAD.new";
    std::filesystem::create_symlink(replugged.slavePath(), fresh);
    std::filesystem::rename(fresh, link);
    ASSERT_TRUE(eventually([&] { return countOf(out.text(), "OPENED!\n") == 2; }));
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
