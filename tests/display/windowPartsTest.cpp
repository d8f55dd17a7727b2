// The pure parts of the live window's features, and the overlay's text cache on a real renderer.
#include <gtest/gtest.h>

#include <fstream>

#include "SdlFixture.h"
#include "TempDir.h"
#include "display/window/WindowFeatures.h"
#include "display/window/distanceHistory.h"
#include "display/window/fontPath.h"
#include "display/window/linkText.h"
#include "display/window/pictureRect.h"
#include "frames/testFrames.h"

using namespace std::chrono_literals;

namespace {
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
}  // namespace

TEST(LetterboxRect, CentresThePictureWithBarsOnTheSidesItDoesNotReach) {
    struct Case {
        int outputWidth, outputHeight, pictureWidth, pictureHeight;
        SDL_Rect want;
    };
    const Case cases[] = {
        {1920, 1080, 128, 96, {240, 0, 1440, 1080}},   // 4:3 in 16:9: bars left and right
        {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},  // same ratio: no bars
        {1920, 1080, 3840, 2160, {0, 0, 1920, 1080}},  // same ratio, larger: scaled down
        {800, 800, 640, 480, {0, 100, 800, 600}},      // wider than the output: bars above and below
        {1921, 1080, 4, 3, {240, 0, 1440, 1080}},      // odd space: the extra pixel goes right
        {1000, 100, 1, 1000, {500, 0, 0, 100}},        // a sliver rounds to nothing wide, not past the output
        {1920, 1080, 0, 96, {0, 0, 1920, 1080}},       // no picture size: the whole output
        {0, 0, 128, 96, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SDL_Rect got = letterboxRect(c.outputWidth, c.outputHeight, c.pictureWidth, c.pictureHeight);
        EXPECT_TRUE(sameRect(got, c.want))
            << c.outputWidth << "x" << c.outputHeight << " " << c.pictureWidth << "x" << c.pictureHeight
            << ": " << got.x << "," << got.y << " " << got.w << "x" << got.h;
    }
}

TEST(DistanceHistory, KeepsTheLastTenSecondsForTheChartAndItsFigures) {
    DistanceHistory history;
    const auto start = SteadyClock::time_point{} + 100s;
    EXPECT_EQ(summaryText(history.summary(start)), "no distance yet");
    EXPECT_TRUE(history.chartPoints(start, {0, 0, 101, 51}).empty());

    history.add(start, 500);  // forgotten once 10 s are past
    for (int i = 0; i < 30; ++i) {
        history.add(start + 9510ms + i * 33ms, i % 2 == 0 ? 100 : 200);
    }
    const auto now = start + 10500ms;
    DistanceHistory::Summary summary = history.summary(now);
    EXPECT_EQ(summary.count, 30u);
    EXPECT_EQ(summary.min, 100);
    EXPECT_EQ(summary.max, 200);
    EXPECT_EQ(summaryText(summary), "min 100  max 200  mean 150.0 mm");
    EXPECT_EQ(history.framesInLastSecond(now), 30);
    EXPECT_EQ(history.framesInLastSecond(now + 1s), 0);

    std::vector<SDL_Point> points = history.chartPoints(now, {10, 20, 101, 51});
    ASSERT_EQ(points.size(), 30u);
    // The oldest of them is 0.99 s old: a tenth of the width left of the right edge, at the bottom
    // (100 is the minimum); the next is at the top.
    EXPECT_EQ(points.front().x, 110 - 10);
    EXPECT_EQ(points.front().y, 70);
    EXPECT_EQ(points[1].y, 20);
    for (const SDL_Point& point : points) {
        EXPECT_TRUE(point.x >= 10 && point.x <= 110 && point.y >= 20 && point.y <= 70);
    }
}

TEST(DistanceHistory, AFlatLineSitsInTheMiddle) {
    DistanceHistory history;
    const auto now = SteadyClock::time_point{} + 100s;
    history.add(now - 1s, 250);
    history.add(now, 250);
    std::vector<SDL_Point> points = history.chartPoints(now, {0, 0, 101, 51});
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].y, 25);
    EXPECT_EQ(points[1].y, 25);
    EXPECT_EQ(points[1].x, 100);
}

TEST(LinkText, NamesEachStateAndASilentLink) {
    struct Case {
        LinkState state;
        int silentSeconds;
        const char* want;
        const char* problem = "";
    };
    const char* missing = "/dev/ttyACM0: No such file or directory";
    const Case cases[] = {
        {LinkState::waitingForDevice, 0, "waiting for the device"},
        {LinkState::streaming, 0, "streaming"},
        {LinkState::streaming, 1, "streaming"},
        {LinkState::streaming, 2, "no frame for 2 s"},
        {LinkState::streaming, 75, "no frame for 75 s"},
        {LinkState::lostAndReopening, 9, "lost, reopening"},
        // Why the device does not open, while it does not.
        {LinkState::waitingForDevice, 0,
         "waiting for the device /dev/ttyACM0: No such file or directory; still trying", missing},
        {LinkState::lostAndReopening, 3,
         "lost, reopening /dev/ttyACM0: No such file or directory; still trying", missing},
        {LinkState::streaming, 0, "streaming", missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(linkText(c.state, c.silentSeconds, c.problem), c.want);
    }
}

TEST(OverlayFont, FirstReadablePathElseFontconfigElseNothing) {
    TempDir dir;
    const std::string font = (dir.path() / "font.ttf").string();
    std::ofstream(font) << "x";
    EXPECT_EQ(findOverlayFont({(dir.path() / "missing.ttf").string(), font}, false), font);
    EXPECT_EQ(findOverlayFont({(dir.path() / "missing.ttf").string()}, false), std::nullopt);
    // The fonts this machine's set-up installs are found either way.
    EXPECT_TRUE(findOverlayFont());
    EXPECT_TRUE(findOverlayFont({}, true));
}

// The overlay under the offscreen driver: drawn at all, and its text rendered again only when a
// value changes, not on every pass.
class OverlayPasses : public DisplayTest {};

TEST_P(OverlayPasses, TextIsRenderedOnlyWhenAValueChanges) {
    WindowFeatures features({.osd = true}, nullptr, nullptr);
    features.start(display);
    ASSERT_NE(features.overlayShown(), nullptr);
    std::vector<unsigned char> frame(t1.begin(), t1.end());
    display.setHandedOver({250, 0});
    for (int i = 0; i < 3; ++i) display.vectorToTexture(&frame, false);

    drawOnePass();
    const int afterFirst = features.overlayShown()->textRenders();
    EXPECT_GE(afterFirst, 6) << "every label once";
    Picture withOverlay = windowPicture();
    drawOnePass();
    drawOnePass();
    EXPECT_EQ(features.overlayShown()->textRenders(), afterFirst) << "nothing changed";

    display.setHandedOver({251, 0});
    display.vectorToTexture(&frame, false);
    drawOnePass();
    // The distance at once; the counters and the chart's figures at their own pace.
    EXPECT_GE(features.overlayShown()->textRenders(), afterFirst + 1);
    EXPECT_LE(features.overlayShown()->textRenders(), afterFirst + 5);
    features.stop();
    display.setFeatures(nullptr);

    // The readout's box darkens t1's white first bar at the top left; without the overlay it is white.
    Rgb boxed = withOverlay.at(30, 30);
    EXPECT_LT(boxed.r, 200);
    drawOnePass();
    EXPECT_GT(windowPicture().at(30, 30).r, 240);
}

INSTANTIATE_TEST_SUITE_P(Drivers, OverlayPasses, ::testing::Values("offscreen"), driverName);
