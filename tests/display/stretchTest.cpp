// The pass's own stretch of the picture over the window against SDL's stretched copy of the
// texture: the same pixels, for every way the stretch goes.
#include <gtest/gtest.h>

#include <random>

#include "SdlFixture.h"
#include "display/nearestStretch.h"
#include "frames/Bytes.h"
#include "frames/testFrames.h"
#include "pictures.h"

namespace {
SurfacePtr noise(int width, int height, unsigned seed) {
    SurfacePtr picture(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888));
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(picture->pixels) + y * picture->pitch);
        for (int x = 0; x < width; ++x) {
            row[x] = random() & 0x00FFFFFF;
        }
    }
    return picture;
}

PixelRows rowsOf(SDL_Surface& surface) {
    return {static_cast<std::uint8_t*>(surface.pixels), surface.w, surface.h, surface.pitch};
}

TEST(StretchNearest, SamePixelsAsSdlsStretchedCopy) {
    struct Case {
        int fromWidth, fromHeight, toWidth, toHeight;
    };
    const Case cases[] = {
        {640, 480, 1920, 1080},    // the head's frames in the window: three times as wide
        {128, 96, 1920, 1080},     // the built-in frames: fifteen times
        {162, 122, 1920, 1080},    // no whole factor either way
        {640, 480, 1280, 960},     // twice both ways
        {213, 160, 639, 480},      // three times, with a width that is no multiple of four
        {7, 5, 14, 10},            // twice, likewise
        {800, 600, 1366, 768},     // a resized window
        {640, 480, 640, 481},      // one row more
        {2000, 1200, 1920, 1080},  // smaller than the picture
        {1, 1, 1920, 1080},       {1920, 1080, 1920, 1080},  // the window's own size: copied as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fromWidth) + "x" + std::to_string(c.fromHeight) + " to " +
                     std::to_string(c.toWidth) + "x" + std::to_string(c.toHeight));
        SurfacePtr picture = noise(c.fromWidth, c.fromHeight, static_cast<unsigned>(c.toWidth + c.fromWidth));
        // What the pass draws: the picture's texture copied over the whole output by SDL's
        // software renderer.
        SurfacePtr expected(
            SDL_CreateRGBSurfaceWithFormat(0, c.toWidth, c.toHeight, 32, SDL_PIXELFORMAT_RGB888));
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(expected.get());
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, picture.get());
        ASSERT_NE(texture, nullptr) << SDL_GetError();
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderFlush(renderer);

        SurfacePtr stretched(
            SDL_CreateRGBSurfaceWithFormat(0, c.toWidth, c.toHeight, 32, SDL_PIXELFORMAT_RGB888));
        stretchNearest(rowsOf(*picture), rowsOf(*stretched));
        EXPECT_EQ(differentPixels(*stretched, *expected), 0);
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
    }
}

class WindowStretch : public DisplayTest {};

// The pass stretches the slot's picture into the window itself; the window must show what the slot's
// own texture stretched by SDL shows, as every pass did before.
TEST_P(WindowStretch, PassShowsWhatTheStretchedSlotShows) {
    const std::pair<const char*, Bytes> frames[] = {
        {"640x480", jpegFixture("ffmpeg_640x480.jpg")},
        {"built-in 128x96", t1},
        {"162x122", jpegFixture("magick_420_odd_size.jpg")},
        {"640x480 again, after other sizes", jpegFixture("ffmpeg_640x480.jpg")},
    };
    for (const auto& [name, bytes] : frames) {
        SCOPED_TRACE(name);
        Bytes frame = bytes;
        ASSERT_EQ(display.vectorToTexture(&frame, false), 0);
        drawOnePass();
        const Picture shown = windowPicture();
        Picture stretched;
        {
            std::lock_guard<std::mutex> lock(display.textureMutex);
            SDL_RenderCopy(display.renderer, display.textureSlots[display.currentTextureIndex], nullptr,
                           nullptr);
            stretched = rendererPicture(display.renderer);
        }
        ASSERT_EQ(shown.pixels.size(), stretched.pixels.size());
        long different = 0;
        for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
            different += ((shown.pixels[i] ^ stretched.pixels[i]) & 0x00FFFFFF) != 0;
        }
        EXPECT_EQ(different, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowStretch, ::testing::ValuesIn(videoDrivers), driverName);
}  // namespace
