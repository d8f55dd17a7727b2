/*
 * Gives display tests their surroundings and their eyes: a log capture, a private X server, and
 * pictures taken from the screen, a renderer or a decoded frame. Each source is brought to the
 * same layout, one 32-bit value per pixel with red, green and blue in the low 24 bits, so the same
 * bar checks serve them all. DisplayTest::SetUp starts the server if the driver needs one, then
 * opens the window and clears the log. TearDown shuts SDL down while the server is still there,
 * since the server ends only with the fixture's members.
 */
#include "SdlFixture.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>

LogCapture::LogCapture() {
    // The previous function is saved before it is replaced, so the destructor can put it back;
    // nested captures must therefore end in reverse order.
    SDL_LogGetOutputFunction(&previousFunction, &previousData);
    SDL_LogSetOutputFunction(&LogCapture::record, this);
}

LogCapture::~LogCapture() { SDL_LogSetOutputFunction(previousFunction, previousData); }

void LogCapture::record(void* self, int category, SDL_LogPriority priority, const char* message) {
    auto* capture = static_cast<LogCapture*>(self);
    // Other categories and priorities are dropped, not handed to the previous function.
    if (category != SDL_LOG_CATEGORY_APPLICATION || priority != SDL_LOG_PRIORITY_ERROR) {
        return;
    }
    std::lock_guard<std::mutex> lock(capture->mutex);
    capture->lines.emplace_back(message);
}

std::vector<std::string> LogCapture::messages() {
    std::lock_guard<std::mutex> lock(mutex);
    // The copy is made under the lock, so the caller can walk it while other threads go on
    // logging.
    return lines;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex);
    lines.clear();
}

void expectMessages(const std::vector<std::string>& messages, const std::vector<std::string>& prefixes) {
    // The fatal check leaves this function on a size mismatch, which keeps messages[i] in range in
    // the loop.
    ASSERT_EQ(messages.size(), prefixes.size()) << ::testing::PrintToString(messages);
    for (std::size_t i = 0; i < prefixes.size(); ++i) {
        // A reverse search from position 0 can match only at the very start, which makes this a
        // prefix test; an empty prefix accepts whatever message stands there.
        EXPECT_EQ(messages[i].rfind(prefixes[i], 0), 0u) << messages[i];
    }
}

bool XvfbServer::installed() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (access((std::filesystem::path(folder) / "Xvfb").c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

XvfbServer::XvfbServer() {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    pid = fork();
    if (pid == 0) {
        // -displayfd lets the server pick a free display and tell us which one.
        dup2(ready[1], 3);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        // When exec fails, the child leaves without running the exit handlers or flushing the
        // stdio buffers it inherited from the test. The parent then sees the pipe end with no
        // display number.
        _exit(127);
    }
    // The parent's copy of the write end has to go: while it is open, a server that dies early
    // would not show as end of file, and the loop below would sit out its timeout.
    close(ready[1]);
    std::string display;
    pollfd waiting{ready[0], POLLIN, 0};
    char buffer[32];
    // The number may arrive in pieces, so reading goes on until its newline. The 60 seconds limit
    // each wait, not the sum of them.
    while (display.find('\n') == std::string::npos && poll(&waiting, 1, 60000) > 0) {
        ssize_t n = read(ready[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        display.append(buffer, static_cast<std::size_t>(n));
    }
    close(ready[0]);
    if (display.find('\n') == std::string::npos) {
        throw std::runtime_error("Xvfb did not report a display");
    }
    // Drops the newline: "99\n" becomes DISPLAY=":99", which SDL and xwd then find in the
    // environment.
    display.pop_back();
    setenv("DISPLAY", (":" + display).c_str(), 1);
}

XvfbServer::~XvfbServer() {
    // After kill() the pid is -1, so the destructor neither waits twice nor signals -1, which
    // would mean every process it may signal. Waiting after the signal reaps the child.
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

void XvfbServer::kill() {
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

namespace {
// Puts four bytes together in the given order: 00 00 00 64 (hex) is 100 read big-endian and
// 0x64000000 read little-endian. The step through unsigned char keeps bytes above 0x7f from being
// sign-extended over the others. The caller checks that at + 3 is in range.
std::uint32_t word(const std::string& bytes, std::size_t at, bool bigEndian) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i]));
        value |= bigEndian ? byte << (24 - 8 * i) : byte << (8 * i);
    }
    return value;
}

// Counts the zero bits below the mask's lowest set bit: 0x00ff00 gives 8. A zero mask gives 0
// instead of looping for ever.
int shiftOf(std::uint32_t mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}
}  // namespace

std::optional<Picture> XvfbServer::screenshot() {
    std::FILE* pipe = popen("xwd -root -silent 2>/dev/null", "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string dump;
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        dump.append(buffer, n);
    }
    // A missing xwd shows here as a non-zero status from the shell. The highest field read below
    // is number 19, which ends at byte 80, so the size test covers them all.
    if (pclose(pipe) != 0 || dump.size() < 100) {
        return std::nullopt;
    }
    // An XWD dump: a header of big-endian 32-bit fields, the colour map, then the pixels.
    auto field = [&](std::size_t index) { return word(dump, 4 * index, true); };
    const std::uint32_t headerSize = field(0), width = field(4), height = field(5), pixelOrderMsb = field(7),
                        bitsPerPixel = field(11), bytesPerLine = field(12), redMask = field(14),
                        greenMask = field(15), blueMask = field(16), colours = field(19);
    // A colour map entry takes 12 bytes, so 256 colours put the pixels 3072 bytes behind the
    // header.
    const std::size_t start = headerSize + 12u * colours;
    if (bitsPerPixel != 32 || dump.size() < start + std::size_t{bytesPerLine} * height) {
        ADD_FAILURE() << "unexpected screenshot layout: " << bitsPerPixel << " bits per pixel";
        return std::nullopt;
    }
    Picture picture;
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.reserve(std::size_t{width} * height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            // Rows are found by bytesPerLine, not 4 * width, because a row may end in padding. The
            // pixel order comes from the dump's own header.
            std::uint32_t p = word(dump, start + std::size_t{y} * bytesPerLine + 4u * x, pixelOrderMsb != 0);
            // Moves a masked channel down to the low bits: 0x123456 with mask 0xff0000 gives 0x12.
            auto channel = [p](std::uint32_t mask) { return (p & mask) >> shiftOf(mask); };
            picture.pixels.push_back(channel(redMask) << 16 | channel(greenMask) << 8 | channel(blueMask));
        }
    }
    return picture;
}

// Pixels lie row by row from the top left. The index is not checked, so x and y must be inside the
// picture.
Rgb Picture::at(int x, int y) const {
    std::uint32_t p =
        pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
            static_cast<int>(p & 0xff)};
}

namespace {
constexpr Rgb white{255, 255, 255}, yellow{255, 255, 0}, cyan{0, 255, 255}, green{0, 255, 0},
    magenta{255, 0, 255}, red{255, 0, 0}, blue{0, 0, 255}, black{0, 0, 0};

// The bars are coded with DC values only and coarse quantisation, so they come out near the
// nominal colours, not on them.
constexpr int colourTolerance = 48;

void expectColour(const Picture& picture, int x, int y, Rgb expected) {
    Rgb got = picture.at(x, y);
    bool near = std::abs(got.r - expected.r) <= colourTolerance &&
                std::abs(got.g - expected.g) <= colourTolerance &&
                std::abs(got.b - expected.b) <= colourTolerance;
    EXPECT_TRUE(near) << "at (" << x << ", " << y << "): got " << got.r << ", " << got.g << ", " << got.b
                      << "; expected " << expected.r << ", " << expected.g << ", " << expected.b;
}
}  // namespace

const std::array<Rgb, 8> t1Bars = {white, yellow, cyan, green, magenta, red, blue, black};
const std::array<Rgb, 8> t2Bars = {red, blue, black, white, yellow, cyan, green, magenta};

void expectBars(const Picture& picture, const std::array<Rgb, 8>& bars) {
    ASSERT_EQ(picture.width % 8, 0);
    const int barWidth = picture.width / 8;
    // In a picture 640 wide, a bar is 80 and the margin 10, so the first bar is sampled at x = 10,
    // 40 and 69.
    const int margin = barWidth / 8;
    for (int bar = 0; bar < 8; ++bar) {
        SCOPED_TRACE("bar " + std::to_string(bar));
        const int left = bar * barWidth;
        for (int x : {left + margin, left + barWidth / 2, left + barWidth - 1 - margin}) {
            for (int y : {0, picture.height / 2, picture.height - 1}) {
                expectColour(picture, x, y, bars[static_cast<std::size_t>(bar)]);
            }
        }
    }
}

bool showsBars(const Picture& picture, const std::array<Rgb, 8>& bars) {
    // A picture that is still empty counts as not showing the bars, so a caller can ask again
    // later. Only the middle of each bar is sampled here.
    if (picture.width == 0 || picture.width % 8 != 0) return false;
    const int barWidth = picture.width / 8;
    for (int bar = 0; bar < 8; ++bar) {
        for (int y : {0, picture.height / 2, picture.height - 1}) {
            Rgb got = picture.at(bar * barWidth + barWidth / 2, y);
            Rgb want = bars[static_cast<std::size_t>(bar)];
            if (std::abs(got.r - want.r) > colourTolerance || std::abs(got.g - want.g) > colourTolerance ||
                std::abs(got.b - want.b) > colourTolerance) {
                return false;
            }
        }
    }
    return true;
}

void expectCleared(const Picture& picture) {
    // At a width of 640 this samples every 40th column.
    for (int x = 0; x < picture.width; x += picture.width / 16) {
        for (int y : {0, picture.height / 2, picture.height - 1}) {
            Rgb got = picture.at(x, y);
            EXPECT_TRUE(got.r == 0 && got.g == 0 && got.b == 0) << "at (" << x << ", " << y << ")";
        }
    }
}

SurfacePtr decodeFrame(const std::vector<unsigned char>& frame) {
    SDL_RWops* stream = SDL_RWFromConstMem(frame.data(), static_cast<int>(frame.size()));
    // The 1 makes SDL_image close the stream, also when decoding fails; the result is then null.
    // The decoded surface has pixels of its own and does not need the frame's bytes afterwards.
    return SurfacePtr(IMG_Load_RW(stream, 1));
}

Picture pictureOf(SDL_Surface* surface) {
    // In this format a pixel is four bytes with the channels where Picture::at looks for them, so
    // rows can be copied as they are.
    SurfacePtr rgb(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0));
    Picture picture;
    if (!rgb) {
        ADD_FAILURE() << "cannot convert the picture: " << SDL_GetError();
        return picture;
    }
    picture.width = rgb->w;
    picture.height = rgb->h;
    picture.pixels.resize(static_cast<std::size_t>(rgb->w) * static_cast<std::size_t>(rgb->h));
    // The surface's pitch may be larger than its row of pixels, while Picture has no padding,
    // hence one copy per row.
    for (int y = 0; y < rgb->h; ++y) {
        SDL_memcpy(&picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(rgb->w)],
                   static_cast<const char*>(rgb->pixels) + y * rgb->pitch,
                   static_cast<std::size_t>(rgb->w) * 4);
    }
    return picture;
}

void DisplayTest::SetUp() {
    const std::string driver = GetParam();
    if (driver == "x11") {
        if (!XvfbServer::installed()) {
            GTEST_SKIP() << "Xvfb is not installed: no real X server to open a window on";
        }
        // The server has to be up before the window is created, because the x11 driver finds it
        // through the DISPLAY that this constructor sets.
        xvfb = std::make_unique<XvfbServer>();
    }
    // Override priority makes the test parameter win over an SDL_VIDEODRIVER set in the
    // environment.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (display.createWindow() != 0) {
        GTEST_SKIP() << "SDL cannot start the " << driver
                     << " video driver: " << ::testing::PrintToString(log.messages());
    }
    // Set before the next assertion, so that TearDown destroys the window even if rendering fails;
    // after a skip it stays false and there is no window to destroy.
    opened = true;
    ASSERT_EQ(display.renderWindow(), 0) << ::testing::PrintToString(log.messages());
    // Start-up messages are discarded, so a test sees only what it causes itself.
    log.clear();
}

void DisplayTest::TearDown() {
    if (opened) {
        display.windowDestroy();
    }
    // Runs after skipped tests too, so the next parameter can start SDL with another driver.
    SDL_Quit();
}

Picture rendererPicture(SDL_Renderer* renderer) {
    Picture picture;
    if (SDL_GetRendererOutputSize(renderer, &picture.width, &picture.height) != 0) {
        ADD_FAILURE() << "no output size: " << SDL_GetError();
        return picture;
    }
    picture.pixels.resize(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height));
    // The pitch of width * 4 matches the unpadded vector. If reading fails, the test is marked
    // failed and the picture is returned all the same, with its size set.
    if (SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, picture.pixels.data(),
                             picture.width * 4) != 0) {
        ADD_FAILURE() << "cannot read the window back: " << SDL_GetError();
    }
    return picture;
}

Picture DisplayTest::windowPicture() {
    std::lock_guard<std::mutex> lock(display.textureMutex);
    return rendererPicture(display.renderer);
}

void DisplayTest::drawOnePass() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    // The event is queued before the loop starts, and quit stays false, so it is the event that
    // ends the loop. SDL_PushEvent gives 1 only when the event was really queued; 0 means that a
    // filter dropped it.
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    std::atomic<bool> quit{false};
    ASSERT_EQ(display.windowLoop(&quit), 0);
}

// GoogleTest accepts only letters, digits and underscores in such names, so a driver added to
// videoDrivers must keep to them.
std::string driverName(const ::testing::TestParamInfo<const char*>& info) { return info.param; }
