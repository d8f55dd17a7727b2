// The receiver's frame slots and the hand-over of frames to a real display (dummy video driver).
#include <gtest/gtest.h>

#include <iostream>
#include <thread>

#include "CapturedStream.h"
#include "Pty.h"
#include "SdlFixture.h"
#include "expected.h"
#include "frames/testFrames.h"
#include "link/Receiver.h"
#include "testStream.h"

using namespace std::chrono_literals;

// Checks the state before any stream is opened. The start-up frame is kept apart from the slots,
// which stay empty, and it is a whole JPEG: FF D8 in front and FF D9 in its last two bytes, 509
// and 510.
TEST(ReceiverConstruction, StartsEmptyWithTheStartUpFrame) {
    Displayer display;
    Receiver receiver(&display);
    EXPECT_EQ(receiver.displayer, &display);
    EXPECT_EQ(receiver.currentFrameIndex, 0);
    for (const auto& slot : receiver.frameSlots) EXPECT_TRUE(slot.empty());
    EXPECT_EQ(receiver.initialFrame, t1);
    ASSERT_EQ(receiver.initialFrame.size(), 511u);
    EXPECT_EQ(receiver.initialFrame[0], 0xFF);
    EXPECT_EQ(receiver.initialFrame[1], 0xD8);
    EXPECT_EQ(receiver.initialFrame[509], 0xFF);
    EXPECT_EQ(receiver.initialFrame[510], 0xD9);
    EXPECT_EQ(receiver.distance, 0);
    EXPECT_EQ(receiver.markerPending, 0);
    EXPECT_EQ(receiver.simulatedPosition, 0);
    EXPECT_EQ(receiver.imageCount, 0);
}

namespace {
// Joins a receiver fed through a pseudo terminal to the display of the base fixture. The base is
// set up first and torn down last, so the display is there for as long as the stream is open.
class HandOver : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        receiver.openStream(head.slavePath().c_str());
        receiver.initSerial();
    }
    void TearDown() override {
        receiver.closeStream();
        DisplayTest::TearDown();
    }

    // Sends and receives on one thread: the terminal holds the bytes until fillBuffer reads them,
    // and the short sleep lets the trailer arrive as well. The frame must therefore be small
    // enough to fit the terminal's buffer.
    void headSends(const Bytes& frame) {
        head.write(concat({frame, trailer(100)}));
        std::this_thread::sleep_for(10ms);
        EXPECT_EQ(receiver.fillBuffer(false), 1);
    }

    Pty head;
    // Takes the address of the base fixture's display, which is built before this class's own
    // members.
    Receiver receiver{&display};
};
}  // namespace

TEST_P(HandOver, InitTexturesFillsEverySlotWithTheStartUpPicture) {
    CapturedStream out(std::cout);
    receiver.initTextures();
    EXPECT_EQ(out.text(), "") << "no raw dump for the start-up picture";
    // The index moves on before each conversion. From 0, four conversions fill 1, 2, 0 and 1, so
    // each of the three slots gets a picture and slot 1 gets two.
    EXPECT_EQ(display.currentTextureIndex, 1) << "four conversions: slots 1, 2, 0, 1";
    for (SDL_Texture* slot : display.textureSlots) EXPECT_NE(slot, nullptr);
    EXPECT_TRUE(log.messages().empty()) << "slots still empty during start-up are no failure";
    drawOnePass();
    expectBars(windowPicture(), t1Bars);
}

// The index starts at 0 and moves on before the write, so the first frame goes to slot 1. The
// fourth comes round to slot 1 again and replaces the first, while slots 2 and 0 still hold the
// second and third.
TEST_P(HandOver, PublicationRotatesTheSlots) {
    Bytes frames[4] = {sampleFrame(300, 1), sampleFrame(400, 2), sampleFrame(500, 3), sampleFrame(600, 4)};
    const int slotWritten[4] = {1, 2, 0, 1};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        headSends(frames[i]);
        EXPECT_EQ(receiver.currentFrameIndex, slotWritten[i]);
        EXPECT_EQ(receiver.frameSlots[slotWritten[i]], frames[i]);
    }
    EXPECT_EQ(receiver.frameSlots[2], frames[1]);
    EXPECT_EQ(receiver.frameSlots[0], frames[2]);
}

TEST_P(HandOver, TheNewestFrameReachesTheWindow) {
    receiver.initTextures();
    headSends(t2);
    // Set up after the frame has been received, so that the text holds only what the hand-over
    // prints.
    CapturedStream out(std::cout);
    receiver.bufferToDisplay(true);
    EXPECT_EQ(out.text(), dumpOf(t2));
    // Nothing was published in between, so a second hand-over shows the same slot again.
    receiver.bufferToDisplay(true);
    // The captured text adds up over both calls, hence the dump twice.
    EXPECT_EQ(out.text(), dumpOf(t2) + dumpOf(t2));
    drawOnePass();
    expectBars(windowPicture(), t2Bars);
}

// The dummy driver is SDL's own and needs no screen, so these tests also run on a machine without
// one.
INSTANTIATE_TEST_SUITE_P(Dummy, HandOver, ::testing::Values("dummy"), driverName);
