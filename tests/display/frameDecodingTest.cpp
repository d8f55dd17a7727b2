// The raw dump and the road from a frame's bytes to a texture slot, good frames and bad.
#include <gtest/gtest.h>

#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "SdlFixture.h"
#include "display/rawDump.h"
#include "frames/Bytes.h"
#include "frames/testFrames.h"

namespace {

const std::string rule = "______________\n";

// Takes over std::cout while it lives and gives it back as it found it.
class CoutCapture {
public:
    CoutCapture() : previous(std::cout.rdbuf(captured.rdbuf())) {}
    ~CoutCapture() {
        std::cout.rdbuf(previous);
        std::cout.flags(flags);
        std::cout.fill(fill);
    }
    std::string text() const { return captured.str(); }

private:
    std::ostringstream captured;
    std::streambuf* previous;
    std::ios_base::fmtflags flags = std::cout.flags();
    char fill = std::cout.fill();
};

struct DumpCase {
    const char* name;
    Bytes frame;
    std::string bytesLine;
};

class RawDump : public ::testing::TestWithParam<DumpCase> {};

TEST_P(RawDump, ThreeLinesAndTheStreamLeftInHex) {
    std::ostringstream out;
    rawDump(out, GetParam().frame);
    EXPECT_EQ(out.str(), rule + GetParam().bytesLine + "\n" + rule);
    EXPECT_EQ(out.flags() & std::ios_base::basefield, std::ios_base::hex);
    EXPECT_EQ(out.fill(), '0');
    EXPECT_EQ(out.width(), 0);
    // The width held for one number only; base and fill stay for whatever prints next.
    out.str("");
    out << 10 << ' ' << std::setw(3) << 1;
    EXPECT_EQ(out.str(), "a 001");
}

INSTANTIATE_TEST_SUITE_P(
    Frames, RawDump,
    ::testing::Values(DumpCase{"markers", {0xFF, 0xD8, 0xFF, 0xD9}, "0xff 0xd8 0xff 0xd9 "},
                      DumpCase{"empty", {}, ""},
                      DumpCase{"small", {0x00, 0x0A, 0x10, 0x7F}, "0x00 0x0a 0x10 0x7f "}),
    [](const auto& info) { return std::string(info.param.name); });

// The dump goes to standard output only when asked for.
TEST(FrameStream, DumpOnlyWhenAsked) {
    Displayer display;
    for (bool printRaw : {false, true}) {
        SCOPED_TRACE(printRaw ? "printRaw" : "quiet");
        std::string printed;
        {
            CoutCapture capture;
            EXPECT_EQ(display.imageFromVector(&t1, printRaw), 0);
            printed = capture.text();
        }
        ASSERT_NE(display.frameStream, nullptr);
        EXPECT_EQ(SDL_RWsize(display.frameStream), 511);
        SDL_RWclose(display.frameStream);
        display.frameStream = nullptr;
        std::ostringstream expected;
        if (printRaw) {
            rawDump(expected, t1);
        }
        EXPECT_EQ(printed, expected.str());
    }
}

class FrameDecoding : public DisplayTest {};

TEST_P(FrameDecoding, EmptyFrameWithDump) {
    Bytes empty;
    std::string printed;
    {
        CoutCapture capture;
        EXPECT_EQ(display.vectorToTexture(&empty, true), 0);
        printed = capture.text();
    }
    EXPECT_EQ(printed, rule + "\n" + rule);
    expectMessages(log.messages(), {"Failed to load image: "});
    EXPECT_EQ(display.frameStream, nullptr);
    EXPECT_EQ(display.surface, nullptr);
}

Bytes truncated(const Bytes& frame, std::size_t size) {
    return Bytes(frame.begin(), frame.begin() + static_cast<long>(size));
}

Bytes withByte(Bytes frame, std::size_t at, unsigned char value) {
    frame[at] = value;
    return frame;
}

// The frame with another width and height in its header; the bytes behind it stay the same.
Bytes withSize(const Bytes& frame, int width, int height) {
    Bytes sized = frame;
    sized[145] = static_cast<unsigned char>(height >> 8);
    sized[146] = static_cast<unsigned char>(height & 0xFF);
    sized[147] = static_cast<unsigned char>(width >> 8);
    sized[148] = static_cast<unsigned char>(width & 0xFF);
    return sized;
}

// Markers around the text of a small SVG picture: a stream can deliver it as a frame, and a
// loader that guesses formats would decode it (and keep 16 bytes of every one).
Bytes svgBetweenMarkers() {
    const std::string svg =
        " <svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
        "<rect width=\"16\" height=\"16\" fill=\"red\"/></svg>";
    Bytes frame{0xFF, 0xD8};
    frame.insert(frame.end(), svg.begin(), svg.end());
    frame.insert(frame.end(), {0xFF, 0xD9});
    return frame;
}

// A frame that SDL_image rejects is reported once and leaves the slots alone, so the last good
// picture stays on show; the good frame after it goes into the next slot as usual.
TEST_P(FrameDecoding, BadFrameKeepsTheLastGoodPicture) {
    const std::pair<const char*, Bytes> badFrames[] = {
        {"cut inside the header", truncated(t1, 100)},
        {"cut before the scan", truncated(t1, 159)},
        {"start marker lost", withByte(t1, 1, 0x00)},
        {"zero lines", withByte(withByte(t1, 145, 0x00), 146, 0x00)},
        {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"an SVG picture between the markers", svgBetweenMarkers()},
        {"a picture too large to hold", withSize(t1, 8192, 8192)},
    };
    for (const auto& [name, bytes] : badFrames) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 3; ++i) {
            display.vectorToTexture(&t1, false);
        }
        log.clear();
        const int shown = display.currentTextureIndex;
        const std::array<SDL_Texture*, 3> slots = display.textureSlots;
        Bytes frame = bytes;
        EXPECT_EQ(display.vectorToTexture(&frame, false), 0);
        expectMessages(log.messages(), {"Failed to load image: "});
        EXPECT_EQ(display.currentTextureIndex, shown);
        EXPECT_EQ(display.textureSlots, slots);
        EXPECT_EQ(display.frameStream, nullptr);
        drawOnePass();
        expectBars(windowPicture(), t1Bars);

        log.clear();
        EXPECT_EQ(display.vectorToTexture(&t2, false), 0);
        EXPECT_TRUE(log.messages().empty()) << ::testing::PrintToString(log.messages());
        EXPECT_EQ(display.currentTextureIndex, (shown + 1) % 3);
        drawOnePass();
        expectBars(windowPicture(), t2Bars);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, FrameDecoding, ::testing::ValuesIn(videoDrivers), driverName);

}  // namespace
