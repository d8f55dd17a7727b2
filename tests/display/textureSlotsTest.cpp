// Start-up of the window and renderer, and the rotation of the three texture slots.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "SdlFixture.h"
#include "display/jpegDecoding.h"
#include "frames/Bytes.h"
#include "frames/testFrames.h"
#include "pictures.h"

namespace {

// Counts SDL's live allocations, so that a leak of textures, surfaces or streams shows as
// growth. Installed before main, ahead of SDL's first allocation.
std::atomic<long> liveAllocations{0};

void* countedMalloc(size_t size) {
    void* p = std::malloc(size);
    if (p) ++liveAllocations;
    return p;
}
void* countedCalloc(size_t count, size_t size) {
    void* p = std::calloc(count, size);
    if (p) ++liveAllocations;
    return p;
}
void* countedRealloc(void* old, size_t size) {
    void* p = std::realloc(old, size);
    if (p && !old) ++liveAllocations;
    return p;
}
void countedFree(void* p) {
    if (p) --liveAllocations;
    std::free(p);
}
const bool countingInstalled =
    SDL_SetMemoryFunctions(countedMalloc, countedCalloc, countedRealloc, countedFree) == 0;

const std::string textureFailure = "Failed to create texture: ";

class TextureSlots : public DisplayTest {
protected:
    int convert(std::vector<unsigned char>* frame) {
        display.imageFromVector(frame, false);
        display.createImageSurface();
        return display.textureFromSurface();
    }
};

TEST_P(TextureSlots, WindowAndRendererAsOpened) {
    EXPECT_STREQ(SDL_GetWindowTitle(display.window), "Profilometer View");
    int w = 0, h = 0;
    SDL_GetWindowSize(display.window, &w, &h);
    EXPECT_EQ(w, 1920);
    EXPECT_EQ(h, 1080);
    SDL_Rect screen;
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(display.window), &screen), 0);
    int x = 0, y = 0;
    SDL_GetWindowPosition(display.window, &x, &y);
    EXPECT_EQ(x, screen.x + (screen.w - 1920) / 2);
    EXPECT_EQ(y, screen.y + (screen.h - 1080) / 2);
    Uint32 flags = SDL_GetWindowFlags(display.window);
    EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
    // Some drivers put a GL surface behind the window on their own, so only the flags that
    // would change how the window behaves are checked.
    EXPECT_FALSE(flags & (SDL_WINDOW_RESIZABLE | SDL_WINDOW_FULLSCREEN));
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(display.renderer, &info), 0);
    EXPECT_STREQ(info.name, "software");
    // Before any upload there is nothing to draw: the pass must still present a cleared
    // window rather than fail or show garbage.
    drawOnePass();
    expectCleared(windowPicture());
}

// What the viewer does at start-up (four uploads of the built-in picture, so that every slot
// holds one, and then the first frame from the head), slot by slot.
TEST_P(TextureSlots, RotationFromANewDisplayer) {
    struct Step {
        int index;
        int result;  // 1 while a slot is still empty
    };
    const Step steps[] = {{1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};
    std::array<SDL_Texture*, 3> before{};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("conversion " + std::to_string(i + 1));
        before = display.textureSlots;
        EXPECT_EQ(convert(i == 4 ? &t2 : &t1), steps[i].result);
        EXPECT_EQ(display.currentTextureIndex, steps[i].index);
        const auto target = static_cast<std::size_t>(steps[i].index);
        EXPECT_NE(display.textureSlots[target], nullptr);
        if (i < 3) {
            EXPECT_EQ(before[target], nullptr) << "the first three fill the empty slots";
        }
        for (std::size_t other = 0; other < 3; ++other) {
            if (other != target) {
                EXPECT_EQ(display.textureSlots[other], before[other]) << "slot " << other;
            }
        }
        EXPECT_TRUE(log.messages().empty()) << "slots still empty are no failure";
        EXPECT_EQ(display.surface, nullptr);
        EXPECT_EQ(display.frameStream, nullptr);
    }
    drawOnePass();
    expectBars(windowPicture(), t2Bars);
}

// A slot whose texture has the new picture's size and format takes the picture in place; one
// of another size gets a texture of that size. Either way the pass shows the new picture.
TEST_P(TextureSlots, TextureOfTheSameSizeIsWrittenOver) {
    for (int i = 0; i < 3; ++i) {
        convert(&t1);
    }
    std::array<SDL_Texture*, 3> before = display.textureSlots;
    EXPECT_EQ(convert(&t2), 0);
    EXPECT_EQ(display.textureSlots, before);
    drawOnePass();
    expectBars(windowPicture(), t2Bars);

    Bytes larger = jpegFixture("ffmpeg_420.jpg");
    EXPECT_EQ(convert(&larger), 0);
    const int target = display.currentTextureIndex;
    EXPECT_EQ(target, 2);
    EXPECT_NE(display.textureSlots[target], before[target]);
    int width = 0, height = 0;
    ASSERT_EQ(SDL_QueryTexture(display.textureSlots[target], nullptr, nullptr, &width, &height), 0);
    EXPECT_EQ(width, 160);
    EXPECT_EQ(height, 120);
    EXPECT_TRUE(log.messages().empty()) << ::testing::PrintToString(log.messages());
}

// A copy of what a streaming texture of the software renderer holds.
SurfacePtr textureContent(SDL_Texture* texture) {
    void* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    Uint32 format = 0;
    if (SDL_QueryTexture(texture, &format, nullptr, &width, &height) != 0 ||
        SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
        return nullptr;
    }
    SurfacePtr view(SDL_CreateRGBSurfaceWithFormatFrom(pixels, width, height, 32, pitch, format));
    SurfacePtr copy(view ? SDL_DuplicateSurface(view.get()) : nullptr);
    SDL_UnlockTexture(texture);
    return copy;
}

// Frames are decoded into the memory of the slot they take next, while they arrive or whole:
// the slot on show keeps its picture until the next one is current, and each slot then shows
// its own frame's picture.
TEST_P(TextureSlots, TheNextFrameIsDecodedBesideThePictureOnShowNeverIntoIt) {
    Bytes first = jpegFixture("ffmpeg_420.jpg");
    Bytes second = jpegFixture("ffmpeg_444.jpg");
    SurfacePtr firstPicture, secondPicture;
    ASSERT_TRUE(decodeJpeg(first.data(), first.size(), firstPicture));
    ASSERT_TRUE(decodeJpeg(second.data(), second.size(), secondPicture));
    ASSERT_GT(differentPixels(*firstPicture, *secondPicture), 0);
    for (int i = 0; i < 4; ++i) {
        convert(&first);  // the first two leave slots empty
    }
    auto onShow = [&] { return textureContent(display.textureSlots[display.currentTextureIndex]); };
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        display.decodeAhead(cut(second, second.size() / 2), false);
        display.decodeAhead(second, true);
        SurfacePtr shown = onShow();
        ASSERT_NE(shown, nullptr) << SDL_GetError();
        EXPECT_EQ(differentPixels(*shown, *firstPicture), 0) << "the decode ahead stays off the slot on show";
        ASSERT_EQ(convert(&second), 0);
        EXPECT_EQ(differentPixels(*onShow(), *secondPicture), 0);
        // Not decoded ahead: the whole decode takes the next slot's memory as well.
        ASSERT_EQ(convert(&first), 0);
        EXPECT_EQ(differentPixels(*onShow(), *firstPicture), 0);
    }
    drawOnePass();
    EXPECT_TRUE(log.messages().empty()) << ::testing::PrintToString(log.messages());
}

// A frame of a new size gives the slot after it a texture of that size at once, so that the
// frames after it, decoded whole or as they arrive, go straight into their slots' memory: no
// picture of their own beside the three textures, none to copy. Each is then shown as decoded.
TEST_P(TextureSlots, AFrameOfANewSizeReadiesTheNextSlotForTheFramesAfterIt) {
    Bytes larger = jpegFixture("ffmpeg_420.jpg");
    Bytes others[] = {jpegFixture("ffmpeg_444.jpg"), jpegFixture("ffmpeg_422.jpg")};
    for (int i = 0; i < 3; ++i) {
        convert(&t1);
    }
    ASSERT_EQ(convert(&larger), 0);
    for (const bool ahead : {false, true}) {
        for (Bytes& frame : others) {
            SCOPED_TRACE(ahead ? "decoded as it arrives" : "decoded whole");
            SDL_Texture* next = display.textureSlots[(display.currentTextureIndex + 1) % 3];
            SurfacePtr nextMemory = textureContent(next);
            ASSERT_NE(nextMemory, nullptr) << SDL_GetError();
            EXPECT_EQ(nextMemory->w, 160);
            EXPECT_EQ(nextMemory->h, 120);
            if (ahead) {
                display.decodeAhead(cut(frame, frame.size() / 2), false);
                display.decodeAhead(frame, true);
            }
            display.imageFromVector(&frame, false);
            ASSERT_EQ(display.createImageSurface(), 0);
            void* pixels = nullptr;
            int pitch = 0;
            ASSERT_EQ(SDL_LockTexture(next, nullptr, &pixels, &pitch), 0) << SDL_GetError();
            SDL_UnlockTexture(next);
            EXPECT_EQ(display.surface->pixels, pixels) << "decoded into the memory of the slot it takes";
            EXPECT_EQ(display.textureFromSurface(), 0);
            EXPECT_EQ(display.textureSlots[display.currentTextureIndex], next);
            SurfacePtr decoded;
            ASSERT_TRUE(decodeJpeg(frame.data(), frame.size(), decoded));
            EXPECT_EQ(differentPixels(*textureContent(next), *decoded), 0);
        }
    }
    EXPECT_TRUE(log.messages().empty()) << ::testing::PrintToString(log.messages());
}

// Without a surface (the frame did not decode, which was reported then) nothing changes.
TEST_P(TextureSlots, ConversionWithoutASurface) {
    for (int i = 0; i < 3; ++i) {
        convert(&t1);
    }
    log.clear();
    ASSERT_EQ(display.surface, nullptr);
    const std::array<SDL_Texture*, 3> slots = display.textureSlots;
    EXPECT_EQ(display.textureFromSurface(), 1);
    EXPECT_EQ(display.currentTextureIndex, 0);
    EXPECT_EQ(display.textureSlots, slots);
    EXPECT_TRUE(log.messages().empty()) << ::testing::PrintToString(log.messages());
    drawOnePass();
    expectBars(windowPicture(), t1Bars);
}

// SDL refuses a texture (here for a picture of width 0): the log must carry SDL's own reason,
// and the rotation must go on, so that one bad upload costs one picture and no more.
TEST_P(TextureSlots, TextureCreationFails) {
    for (int i = 0; i < 3; ++i) {
        convert(&t1);
    }
    log.clear();
    display.surface = SDL_CreateRGBSurfaceWithFormat(0, 0, 4, 32, SDL_PIXELFORMAT_RGB888);
    ASSERT_NE(display.surface, nullptr) << SDL_GetError();
    EXPECT_EQ(display.textureFromSurface(), 1);
    EXPECT_EQ(display.currentTextureIndex, 1);
    EXPECT_EQ(display.textureSlots[1], nullptr);
    std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    EXPECT_TRUE(messages[0].starts_with(textureFailure)) << messages[0];
    EXPECT_GT(messages[0].size(), textureFailure.size()) << "SDL's reason follows";
    drawOnePass();
    expectCleared(windowPicture());

    log.clear();
    EXPECT_EQ(convert(&t2), 1) << "slot 1 is still empty";
    EXPECT_EQ(display.currentTextureIndex, 2);
    EXPECT_TRUE(log.messages().empty()) << ::testing::PrintToString(log.messages());
    drawOnePass();
    expectBars(windowPicture(), t2Bars);
}

TEST_P(TextureSlots, ThousandsOfConversionsKeepThreeTextures) {
    ASSERT_TRUE(countingInstalled);
    for (int i = 0; i < 3; ++i) {
        display.vectorToTexture(&t1, false);
    }
    log.clear();
    const long settled = liveAllocations.load();
    for (int i = 0; i < 3000; ++i) {
        display.vectorToTexture(i % 2 == 0 ? &t2 : &t1, false);
    }
    // Each conversion makes a stream, a surface and a texture and must free as many; only
    // one-off allocations may appear, never one per frame.
    EXPECT_LE(liveAllocations.load() - settled, 16);
    EXPECT_TRUE(log.messages().empty()) << ::testing::PrintToString(log.messages());
    for (SDL_Texture* slot : display.textureSlots) {
        int w = 0, h = 0;
        ASSERT_EQ(SDL_QueryTexture(slot, nullptr, nullptr, &w, &h), 0) << SDL_GetError();
        EXPECT_EQ(w, 128);
        EXPECT_EQ(h, 96);
    }
    EXPECT_NE(display.textureSlots[0], display.textureSlots[1]);
    EXPECT_NE(display.textureSlots[1], display.textureSlots[2]);
    EXPECT_NE(display.textureSlots[0], display.textureSlots[2]);
}

INSTANTIATE_TEST_SUITE_P(Drivers, TextureSlots, ::testing::ValuesIn(videoDrivers), driverName);

TEST(DisplayStartUp, FailuresAreLogged) {
    LogCapture log;
    {
        SCOPED_TRACE("SDL cannot start");
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "no-such-driver", SDL_HINT_OVERRIDE);
        Displayer display;
        EXPECT_EQ(display.createWindow(), 1);
        EXPECT_EQ(display.window, nullptr);
        expectMessages(log.messages(), {"Failed to initialize SDL: "});
        log.clear();
    }
    {
        SCOPED_TRACE("no window to render");
        Displayer display;
        EXPECT_EQ(display.renderWindow(), 1);
        EXPECT_EQ(display.renderer, nullptr);
        expectMessages(log.messages(), {"Failed to create renderer: "});
    }
    SDL_Quit();
}

}  // namespace
