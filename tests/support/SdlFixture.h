#pragma once

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "display/Displayer.h"
#include "display/sdlHandles.h"

// Collects what goes through SDL_LogError while it lives, from any thread.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> messages();
    void clear();

private:
    static void record(void* self, int category, SDL_LogPriority priority, const char* message);

    SDL_LogOutputFunction previousFunction = nullptr;
    void* previousData = nullptr;
    std::mutex mutex;
    std::vector<std::string> lines;
};

// Checks that the messages are the given formats, in order, whatever reason fills each one.
void expectMessages(const std::vector<std::string>& messages, const std::vector<std::string>& prefixes);

struct Rgb {
    int r, g, b;
};

// An RGB picture read back from a renderer or decoded from a frame.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // SDL_PIXELFORMAT_RGB888

    Rgb at(int x, int y) const;
};

// A real X server on a free display, for the case of a real window.
class XvfbServer {
public:
    // False when no Xvfb is installed.
    static bool installed();
    // Starts the server and points DISPLAY at it; throws when it does not come up.
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Ends the server at once, as a crash would: every client's connection breaks.
    void kill();

    // What the server's screen shows, taken with xwd; empty when xwd is not installed.
    static std::optional<Picture> screenshot();

private:
    pid_t pid = -1;
};

// The nominal bar colours of the built-in frames, left to right.
extern const std::array<Rgb, 8> t1Bars;
extern const std::array<Rgb, 8> t2Bars;

// Eight bars of equal width filling the whole height; samples inside each bar, keeping clear of
// the edges where the decoder blends the horizontally halved chroma of neighbouring bars.
void expectBars(const Picture& picture, const std::array<Rgb, 8>& bars);
// The same test without failing, for waiting until a picture shows.
bool showsBars(const Picture& picture, const std::array<Rgb, 8>& bars);
// Every sampled pixel is the renderer's default clear colour, black.
void expectCleared(const Picture& picture);

// Decodes a frame with SDL_image, the way the display does.
SurfacePtr decodeFrame(const std::vector<unsigned char>& frame);
Picture pictureOf(SDL_Surface* surface);
// What the renderer's output holds; the caller holds the display lock where one is needed.
Picture rendererPicture(SDL_Renderer* renderer);

// A Displayer with its window and renderer open, under the video driver that the test
// parameter names: "dummy", "offscreen", or "x11" on a private Xvfb.
// Every video driver a DisplayTest runs under.
inline constexpr const char* videoDrivers[] = {"dummy", "offscreen", "x11"};

class DisplayTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override;
    void TearDown() override;

    // What the window shows after the last present.
    Picture windowPicture();
    // Runs windowLoop for exactly the pass that polls a queued quit event.
    void drawOnePass();

    Displayer display;
    LogCapture log;
    std::unique_ptr<XvfbServer> xvfb;
    bool opened = false;
};

// Turns a test parameter into a readable test name.
std::string driverName(const ::testing::TestParamInfo<const char*>& info);
