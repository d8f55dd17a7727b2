// The serial device: opening with retries, the line settings, the packet read, closing.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <thread>

#include "CapturedStream.h"
#include "Pty.h"
#include "TempDir.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"
#include "os/pause.h"
#include "waiting.h"

using namespace std::chrono_literals;

namespace {
// Exercises the receiver's link to its device over a pseudo-terminal: openStream retries until the
// path opens, initSerial makes the line raw at 115200 baud, readCdcData takes one packet and
// closeStream ends it. Line settings are set and read back through the pty's master side, and
// messages are checked in the captured std::cout and std::cerr. The pause test needs no device; it
// sends SIGUSR1 to a sleeping thread. That is what this empty handler is for: the default action
// would kill the process, and an ignored signal would interrupt nothing.
void ignoreSignal(int) {}

// A handler without SA_RESTART, so that the signal interrupts sleeps and reads with EINTR.
void interruptWithSigusr1() {
    // The empty braces zero sa_flags, which leaves SA_RESTART out. The handler applies to the
    // whole process and stays installed after the test.
    struct sigaction action {};
    action.sa_handler = ignoreSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
}
}  // namespace

// The attempts go on, each one reported and the reason only once, until the device appears. How
// long each pause between them lasts is the pause's own test, below.
TEST(OpenStream, RetriesUntilThePathExists) {
    Pty pty;
    TempDir dir;
    // The link does not exist yet, so the test decides when the path can be opened.
    std::filesystem::path link = dir.path() / "ttyHEAD";
    Receiver receiver(nullptr);
    CapturedStream out(std::cout);
    CapturedStream err(std::cerr);

    const std::string failure = "Failed to open CDC device file\n";
    const std::string reason = "Cannot open " + link.string() +
                               ": No such file or directory; waiting for the head to be plugged in\n";
    // openStream blocks until it succeeds, so it needs a thread of its own while the test watches
    // the messages and creates the link.
    std::thread opener([&] { receiver.openStream(link.c_str()); });
    EXPECT_TRUE(eventually([&] { return countOf(err.text(), failure) >= 3; }, 60s))
        << "the attempts stopped: " << err.text();
    EXPECT_EQ(out.text(), "") << "nothing else happens while the device is missing";
    std::filesystem::create_symlink(pty.slavePath(), link);
    // Only after the join are receiver.fd and the texts final.
    opener.join();

    // Counted again, because further attempts may have failed between the third one and the
    // creation of the link.
    std::size_t failures = countOf(err.text(), failure);
    EXPECT_GE(failures, 3u);
    // The reason comes once, after the first attempt: it stays the same.
    std::string expected = failure + reason;
    // Starts at 1 because the first failure is already in the text: with 4 failures, the reason
    // follows the first and three more lines come after it.
    for (std::size_t i = 1; i < failures; ++i) expected += failure;
    EXPECT_EQ(err.text(), expected);
    EXPECT_EQ(out.text(), "successfully opened stream" + std::to_string(receiver.fd) + "\n");
    receiver.closeStream();
}

TEST(OpenStream, EchoesTheDescriptorInDecimal) {
    Pty pty;
    std::vector<UniqueFd> filler;  // pushes the next descriptor number to two decimal digits
    while (filler.empty() || filler.back().get() < 10) filler.emplace_back(dup(STDIN_FILENO));
    // Frees a number of 10 or more while the lower ones stay taken; open() gives the lowest free
    // number, so the receiver gets one with two digits. In hex, 10 would print as "a".
    filler.pop_back();
    Receiver receiver(nullptr);
    CapturedStream out(std::cout);
    std::cout << std::hex;
    receiver.openStream(pty.slavePath().c_str());
    // The base is sticky on std::cout and would otherwise carry over into later tests.
    std::cout << std::dec;
    ASSERT_GE(receiver.fd, 10) << "a descriptor with two decimal digits shows the base";
    EXPECT_EQ(out.text(), "successfully opened stream" + std::to_string(receiver.fd) + "\n");
    receiver.closeStream();
}

TEST(Pause, ASignalDoesNotShortenIt) {
    interruptWithSigusr1();
    StopSignal neverRequested;
    const std::pair<const char*, std::function<void()>> pauses[] = {
        {"plain pause", [] { pauseNanoseconds(500'000'000L); }},
        {"pause that a stop could end",
         [&] { EXPECT_TRUE(pauseUnlessStopped(500'000'000L, &neverRequested)); }},
    };
    for (const auto& [name, pause] : pauses) {
        SCOPED_TRACE(name);
        auto started = std::chrono::steady_clock::now();
        // Written by the sleeper and read only after the join, so it needs no lock.
        std::chrono::steady_clock::duration slept{};
        std::thread sleeper([&] {
            pause();
            slept = std::chrono::steady_clock::now() - started;
        });
        // The signals arrive at about 80, 160, 240 and 320 ms, all within the 500 ms pause. A
        // pause that gave up at the first one would measure about 80 ms.
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(80ms);
            // Aimed at the sleeping thread: a signal sent to the process could be handled by
            // another thread and interrupt nothing.
            pthread_kill(sleeper.native_handle(), SIGUSR1);
        }
        sleeper.join();
        EXPECT_GE(slept, 500ms);
    }
}

TEST(InitSerial, ChangesOnlyTheBitsOfARawLine) {
    Pty pty;
    termios before{};
    ASSERT_EQ(tcgetattr(pty.master(), &before), 0);
    // Everything the receiver clears is set, and so are bits it must leave alone.
    before.c_cflag |= PARENB | CSTOPB | CRTSCTS | HUPCL;
    before.c_cflag = (before.c_cflag & ~CSIZE) | CS7;
    // The reverse case: these two are cleared, so that the receiver has to set them.
    before.c_cflag &= ~(CREAD | CLOCAL);
    before.c_lflag |= ICANON | ECHO | ECHOE | ISIG | ECHONL | IEXTEN | ECHOK;
    before.c_iflag |= IXON | IXOFF | IXANY | IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                      IGNPAR | INPCK | IUCLC | IMAXBEL | IUTF8;
    before.c_oflag |= OPOST | ONLCR | OCRNL;
    // VTIME and VMIN start away from the 0 and 1 expected later, and VINTR gets an unusual value
    // that has to survive.
    before.c_cc[VTIME] = 7;
    before.c_cc[VMIN] = 9;
    before.c_cc[VINTR] = 0x05;
    cfsetospeed(&before, B9600);
    cfsetispeed(&before, B9600);
    // tcsetattr reports success even if only some of the changes were made, so the settings are
    // read back and the comparison starts from what the device really kept.
    ASSERT_EQ(tcsetattr(pty.master(), TCSANOW, &before), 0);
    ASSERT_EQ(tcgetattr(pty.master(), &before), 0);  // as the device keeps them

    Receiver receiver(nullptr);
    CapturedStream out(std::cout);
    receiver.openStream(pty.slavePath().c_str());
    EXPECT_EQ(receiver.initSerial(), 1);
    EXPECT_NE(out.text().find("OPENED!\n"), std::string::npos);
    termios after{};
    ASSERT_EQ(tcgetattr(pty.master(), &after), 0);
    receiver.closeStream();

    EXPECT_EQ(cfgetospeed(&after), speed_t(B115200));
    EXPECT_EQ(cfgetispeed(&after), speed_t(B115200));
    // The speed is kept inside c_cflag too; it is masked out here because it changes on purpose
    // and is checked separately above.
    const tcflag_t speedBits = CBAUD | CBAUDEX | CIBAUD;
    EXPECT_EQ(after.c_cflag & ~speedBits,
              (before.c_cflag & ~speedBits & ~(PARENB | CSTOPB | CSIZE | CRTSCTS)) | (CS8 | CREAD | CLOCAL));
    EXPECT_EQ(after.c_lflag, before.c_lflag & ~tcflag_t(ICANON | ECHO | ECHOE | ISIG));
    // IGNPAR, INPCK, IUCLC, IMAXBEL and IUTF8 were set above but are not in this mask, so clearing
    // the whole field would fail here.
    EXPECT_EQ(after.c_iflag, before.c_iflag & ~tcflag_t(IXON | IXOFF | IXANY | IGNBRK | BRKINT | PARMRK |
                                                        ISTRIP | INLCR | IGNCR | ICRNL));
    EXPECT_EQ(after.c_oflag, before.c_oflag & ~tcflag_t(OPOST));
    EXPECT_EQ(after.c_line, before.c_line);
    for (int i = 0; i < NCCS; ++i) {
        SCOPED_TRACE(i);
        // VMIN 1 with VTIME 0 makes a blocking read wait for at least one byte, with no timeout.
        // The other control characters must be unchanged.
        if (i == VTIME) EXPECT_EQ(after.c_cc[i], 0);
        else if (i == VMIN) EXPECT_EQ(after.c_cc[i], 1);
        else EXPECT_EQ(after.c_cc[i], before.c_cc[i]);
    }
    // The flags the receiver must not touch really were set, or the test proves nothing.
    EXPECT_TRUE(after.c_lflag & ECHONL);
    EXPECT_TRUE(after.c_oflag & ONLCR);
    EXPECT_TRUE(after.c_iflag & IUTF8);
}

TEST(InitSerial, ReportsALineWhoseSettingsCannotBeRead) {
    Pty pty;
    Receiver receiver(nullptr);
    CapturedStream out(std::cout);
    CapturedStream err(std::cerr);
    receiver.openStream(pty.slavePath().c_str());
    // Hung up only after openStream has succeeded, so the failure belongs to initSerial alone.
    pty.hangUp();  // a hung-up line refuses tcgetattr
    EXPECT_EQ(receiver.initSerial(), -1);
    receiver.closeStream();
    EXPECT_EQ(err.text(), "Error in tcgetattr\n");
    EXPECT_EQ(out.text().find("OPENED!"), std::string::npos);
}

// There is no TearDown: each test closes the stream itself, since one of them needs it closed
// before the read. What SetUp prints is captured as well, so an empty err also covers opening and
// setup.
class ReadCdcData : public ::testing::Test {
protected:
    void SetUp() override {
        receiver.openStream(pty.slavePath().c_str());
        receiver.initSerial();
    }
    Pty pty;
    CapturedStream out{std::cout};
    CapturedStream err{std::cerr};
    Receiver receiver{nullptr};
};

TEST_F(ReadCdcData, AShortReadLeavesTheRestZero) {
    Packet packet;
    // A filler other than zero shows that the rest of the packet is cleared, not just left as it
    // was.
    packet.fill(0xAA);
    Bytes ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    pty.write(ten);
    // 0 means success, not a byte count: ten bytes arrived. The caller sees a short read only by
    // the zeros behind them.
    EXPECT_EQ(receiver.readCdcData(&packet), 0);
    Packet expected{};
    std::copy(ten.begin(), ten.end(), expected.begin());
    EXPECT_EQ(packet, expected);
    EXPECT_EQ(err.text(), "");
    receiver.closeStream();
}

TEST_F(ReadCdcData, AFailedReadGivesZerosAndAMessage) {
    // Closing first makes the read fail at once instead of waiting for data.
    receiver.closeStream();
    Packet packet;
    packet.fill(0xAA);
    EXPECT_EQ(receiver.readCdcData(&packet), -1);
    EXPECT_EQ(packet, Packet{});
    EXPECT_EQ(err.text(), "Error in read\n");
}

TEST_F(ReadCdcData, AHungUpHeadDeliversNothing) {
    pty.hangUp();
    Packet packet;
    packet.fill(0xAA);
    // A hang-up returns 0 like a delivered packet and prints nothing, so from this call the caller
    // gets only a packet of zeros.
    EXPECT_EQ(receiver.readCdcData(&packet), 0);
    EXPECT_EQ(packet, Packet{});
    EXPECT_EQ(err.text(), "");
    receiver.closeStream();
}
