// The display's JPEG decode against SDL_image's, which the display used before: the same
// pixels for every kind of JPEG, the same frames refused, and one picture reused for a stream
// of frames of one size.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Child.h"
#include "TempDir.h"
#include "display/jpegDecoding.h"
#include "expected.h"
#include "frames/Bytes.h"
#include "frames/testFrames.h"
#include "pictures.h"

namespace {

Bytes withSize(Bytes frame, int width, int height) {
    frame[145] = static_cast<unsigned char>(height >> 8);
    frame[146] = static_cast<unsigned char>(height & 0xFF);
    frame[147] = static_cast<unsigned char>(width >> 8);
    frame[148] = static_cast<unsigned char>(width & 0xFF);
    return frame;
}

// What SDL_image's JPEG loader made of the frame, in the textures' format; null where it failed.
SurfacePtr sdlImageDecode(const Bytes& frame) {
    SDL_RWops* stream = SDL_RWFromConstMem(frame.data(), static_cast<int>(frame.size()));
    if (stream == nullptr) {
        return nullptr;
    }
    SurfacePtr decoded(IMG_LoadJPG_RW(stream));
    SDL_RWclose(stream);
    if (!decoded) {
        return nullptr;
    }
    return SurfacePtr(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_RGB888, 0));
}

// Colour channels only: the fourth byte of RGB888 is padding, never shown.
void expectSamePixels(const SDL_Surface& got, const SDL_Surface& expected) {
    ASSERT_EQ(got.format->format, SDL_PIXELFORMAT_RGB888);
    EXPECT_EQ(differentPixels(got, expected), 0) << "pixels differ";
}

struct DecodeCase {
    const char* name;
    Bytes frame;
};

TEST(JpegDecoding, SamePixelsAsSdlImage) {
    const Bytes ffmpeg420 = jpegFixture("ffmpeg_420.jpg");
    const DecodeCase cases[] = {
        {"built-in t1", t1},
        {"built-in t2", t2},
        {"ffmpeg baseline 4:2:0", ffmpeg420},
        {"ffmpeg 4:2:2", jpegFixture("ffmpeg_422.jpg")},
        {"ffmpeg 4:4:4", jpegFixture("ffmpeg_444.jpg")},
        {"ffmpeg with restart markers", jpegFixture("ffmpeg_420_restart.jpg")},
        {"ImageMagick 4:4:4", jpegFixture("magick_444.jpg")},
        {"ImageMagick 4:2:0, odd size", jpegFixture("magick_420_odd_size.jpg")},
        {"ImageMagick progressive", jpegFixture("magick_progressive.jpg")},
        {"ImageMagick with restart markers", jpegFixture("magick_restart.jpg")},
        {"ImageMagick grey", jpegFixture("magick_grey.jpg")},
        {"ImageMagick progressive grey", jpegFixture("magick_progressive_grey.jpg")},
        {"cut in the middle of the scan", cut(ffmpeg420, ffmpeg420.size() / 2)},
        {"no end marker", cut(ffmpeg420, ffmpeg420.size() - 2)},
        {"a damaged byte in the scan", flipped(ffmpeg420, ffmpeg420.size() / 2)},
        {"cut inside the header", cut(t1, 100)},
        {"start marker lost", flipped(t1, 1)},
        {"zero lines", withSize(t1, 128, 0)},
        {"not a picture", Bytes{'h', 'e', 'l', 'l', 'o'}},
        {"start marker only", Bytes{0xFF, 0xD8}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(c.frame.size(), 0u);
        SurfacePtr expected = sdlImageDecode(c.frame);
        SurfacePtr picture;
        const bool decoded = decodeJpeg(c.frame.data(), c.frame.size(), picture);
        ASSERT_EQ(decoded, expected != nullptr) << SDL_GetError();
        if (decoded) {
            expectSamePixels(*picture, *expected);
        }
    }
}

// CMYK frames (SDL_image shows their inks as if they were colours): the colours ImageMagick
// makes of them, within JPEG's rounding. Files with Adobe's marker store the inks inverted.
TEST(JpegDecoding, CmykFramesInTheirColours) {
    TempDir files;
    std::filesystem::path orange = files.path() / "orange.jpg";
    ASSERT_EQ(
        run({"/usr/bin/convert", "-size", "16x16", "xc:#FCA603", "-colorspace", "CMYK", orange.string()})
            .status,
        0);
    const std::string fixture = std::string(JPEG_FIXTURES) + "/magick_cmyk.jpg";
    for (const std::string& file : {fixture, orange.string()}) {
        SCOPED_TRACE(file);
        RunResult reference = run({"/usr/bin/convert", file, "-colorspace", "sRGB", "-depth", "8", "rgb:-"});
        ASSERT_EQ(reference.status, 0) << reference.err;
        Bytes frame = contentOf(file);
        SurfacePtr picture;
        ASSERT_TRUE(decodeJpeg(frame.data(), frame.size(), picture)) << SDL_GetError();
        ASSERT_EQ(picture->format->format, SDL_PIXELFORMAT_RGB888);
        ASSERT_EQ(reference.out.size(), static_cast<std::size_t>(picture->w * picture->h * 3));
        int worst = 0;
        for (int y = 0; y < picture->h; ++y) {
            for (int x = 0; x < picture->w; ++x) {
                Uint8 rgb[3];
                Uint32 pixel = static_cast<const Uint32*>(picture->pixels)[y * picture->pitch / 4 + x];
                SDL_GetRGB(pixel, picture->format, &rgb[0], &rgb[1], &rgb[2]);
                for (int channel = 0; channel < 3; ++channel) {
                    int expected =
                        static_cast<unsigned char>(reference.out[(y * picture->w + x) * 3 + channel]);
                    worst = std::max(worst, std::abs(expected - rgb[channel]));
                }
            }
        }
        EXPECT_LE(worst, 3) << "the largest difference of a channel";
    }
}

// A stream of frames of one size is decoded into one picture: nothing is allocated or cleared
// per frame, and nothing of the frame before shows through.
TEST(JpegDecoding, ReusesThePictureOfTheSameSize) {
    SurfacePtr picture;
    ASSERT_TRUE(decodeJpeg(t1.data(), t1.size(), picture));
    SDL_Surface* first = picture.get();
    ASSERT_TRUE(decodeJpeg(t2.data(), t2.size(), picture));
    EXPECT_EQ(picture.get(), first);
    expectSamePixels(*picture, *sdlImageDecode(t2));

    const Bytes larger = jpegFixture("ffmpeg_420.jpg");
    ASSERT_TRUE(decodeJpeg(larger.data(), larger.size(), picture));
    EXPECT_EQ(picture->w, 160);
    expectSamePixels(*picture, *sdlImageDecode(larger));

    // A frame that fails leaves a picture fit for the next one.
    const Bytes bad = cut(t1, 100);
    EXPECT_FALSE(decodeJpeg(bad.data(), bad.size(), picture));
    ASSERT_TRUE(decodeJpeg(t1.data(), t1.size(), picture));
    expectSamePixels(*picture, *sdlImageDecode(t1));
}

// A header may claim pictures far larger than any head sends; the decoder would allocate all of
// it before reading a line.
TEST(JpegDecoding, RefusesPicturesOverTheLimitUnread) {
    const std::pair<Bytes, bool> cases[] = {
        {withSize(t1, 65407, 63135), false},
        {withSize(t1, 8192, 8192), false},
        {withSize(t1, 4097, 4096), false},
        {Bytes{}, false},
    };
    for (const auto& [frame, decodes] : cases) {
        SurfacePtr picture;
        EXPECT_EQ(decodeJpeg(frame.data(), frame.size(), picture), decodes);
        EXPECT_EQ(picture, nullptr);
    }
    SurfacePtr picture;
    const Bytes tooLarge = withSize(t1, 8192, 8192);
    decodeJpeg(tooLarge.data(), tooLarge.size(), picture);
    EXPECT_NE(std::string(SDL_GetError()).find("over the 16777216"), std::string::npos) << SDL_GetError();
}
}  // namespace
