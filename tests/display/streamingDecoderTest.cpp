// The decode of a frame while it arrives against the decode of the whole frame: the same pixels
// for every kind of JPEG and every way the bytes come, and no picture at all for bytes other
// than the ones it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "display/StreamingDecoder.h"
#include "display/jpegDecoding.h"
#include "frames/Bytes.h"
#include "frames/testFrames.h"
#include "pictures.h"

namespace {

// A comment segment of `length` bytes right behind the start marker: libjpeg skips it, and
// a skip runs ahead of the bytes that have come.
Bytes withComment(const Bytes& frame, std::size_t length) {
    Bytes comment{0xFF, 0xFE, static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    comment.resize(length + 2, 'c');
    Bytes out = frame;
    out.insert(out.begin() + 2, comment.begin(), comment.end());
    return out;
}

// Advances `decoder` through the first `upTo` bytes of `frame`, `chunk` more bytes each time.
void advanceInChunks(StreamingDecoder& decoder, const Bytes& frame, std::size_t chunk, std::size_t upTo) {
    for (std::size_t size = 0; size < upTo;) {
        size = std::min(size + chunk, upTo);
        decoder.advance(frame.data(), size);
    }
}

TEST(StreamingDecoder, SamePictureAsTheWholeFrameDecoded) {
    const Bytes ffmpeg420 = jpegFixture("ffmpeg_420.jpg");
    struct Case {
        const char* name;
        Bytes frame;
        bool streams;  // decoded while it arrives (rather than left to the whole decode)
    };
    const Case cases[] = {
        {"built-in t1", t1, true},
        {"ffmpeg baseline 4:2:0", ffmpeg420, true},
        {"ffmpeg 4:2:2", jpegFixture("ffmpeg_422.jpg"), true},
        {"ffmpeg 4:4:4", jpegFixture("ffmpeg_444.jpg"), true},
        {"ffmpeg with restart markers", jpegFixture("ffmpeg_420_restart.jpg"), true},
        {"ImageMagick 4:2:0, odd size", jpegFixture("magick_420_odd_size.jpg"), true},
        {"ImageMagick progressive", jpegFixture("magick_progressive.jpg"), true},
        {"ImageMagick with restart markers", jpegFixture("magick_restart.jpg"), true},
        {"ImageMagick grey", jpegFixture("magick_grey.jpg"), true},
        {"ImageMagick progressive grey", jpegFixture("magick_progressive_grey.jpg"), true},
        {"a comment longer than a read", withComment(t1, 3000), true},
        {"cut in the middle of the scan", cut(ffmpeg420, ffmpeg420.size() / 2), true},
        {"no end marker", cut(ffmpeg420, ffmpeg420.size() - 2), true},
        {"a damaged byte in the scan", flipped(ffmpeg420, ffmpeg420.size() / 2), true},
        {"cut inside a comment", cut(withComment(t1, 3000), 1001), false},
        {"ImageMagick CMYK", jpegFixture("magick_cmyk.jpg"), false},
        {"cut inside the header", cut(t1, 100), false},
        {"start marker lost", flipped(t1, 1), false},
        {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o'}, false},
    };
    for (const Case& c : cases) {
        SurfacePtr expected;
        const bool wholeDecodes = decodeJpeg(c.frame.data(), c.frame.size(), expected);
        // A decode step at every advance, and at the viewer's own pace.
        for (std::size_t step : {std::size_t{1}, StreamingDecoder::defaultStep}) {
            for (std::size_t chunk : {std::size_t{1}, std::size_t{64}, std::size_t{1000}}) {
                // All of the frame advanced, and half of it with the rest first seen by finish.
                for (std::size_t upTo : {c.frame.size(), c.frame.size() / 2}) {
                    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(chunk) +
                                 "-byte reads up to byte " + std::to_string(upTo) + ", a decode step every " +
                                 std::to_string(step) + " bytes");
                    StreamingDecoder decoder(step);
                    advanceInChunks(decoder, c.frame, chunk, upTo);
                    SurfacePtr picture;
                    const bool streamed = decoder.finish(c.frame.data(), c.frame.size(), picture);
                    EXPECT_EQ(streamed, c.streams);
                    if (streamed) {
                        ASSERT_TRUE(wholeDecodes);
                        EXPECT_EQ(differentPixels(*picture, *expected), 0);
                    } else {
                        EXPECT_EQ(picture, nullptr);
                    }
                }
            }
        }
    }
}

// Only the very bytes that were advanced give a picture; a frame that starts over is decoded as
// the new frame; and the decoder goes on with the next frame either way.
TEST(StreamingDecoder, NoPictureForOtherBytes) {
    const Bytes ffmpeg420 = jpegFixture("ffmpeg_420.jpg");
    SurfacePtr expectedT2;
    ASSERT_TRUE(decodeJpeg(t2.data(), t2.size(), expectedT2));
    struct Case {
        const char* name;
        Bytes advanced;
        Bytes finished;
    };
    const Case cases[] = {
        {"another frame", t1, t2},
        {"a byte changed in the middle", ffmpeg420, flipped(ffmpeg420, ffmpeg420.size() / 2)},
        {"shorter than what was advanced", ffmpeg420, cut(ffmpeg420, ffmpeg420.size() - 100)},
    };
    StreamingDecoder decoder(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        advanceInChunks(decoder, c.advanced, 64, c.advanced.size());
        SurfacePtr picture;
        EXPECT_FALSE(decoder.finish(c.finished.data(), c.finished.size(), picture));
        EXPECT_EQ(picture, nullptr);

        advanceInChunks(decoder, ffmpeg420, 64, ffmpeg420.size() / 3);
        advanceInChunks(decoder, t2, 64, t2.size());
        ASSERT_TRUE(decoder.finish(t2.data(), t2.size(), picture));
        EXPECT_EQ(differentPixels(*picture, *expectedT2), 0);
    }
    // Nothing advanced: nothing to give.
    SurfacePtr picture;
    EXPECT_FALSE(decoder.finish(t2.data(), t2.size(), picture));
}
}  // namespace
