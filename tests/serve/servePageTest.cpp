// The page at /, opened by headless Chromium: the picture and the distance of the frame on show.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <thread>

#include "expected.h"
#include "servedViewer.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// A screenshot of the page, taken by a fresh headless Chromium once the page has run a while.
bool screenshot(const std::string& url, const fs::path& png, std::string& log) {
    TempDir profile;
    std::vector<std::string> args = {"chromium",
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--user-data-dir=" + profile.path().string(),
                                     "--window-size=1200,700",
                                     "--timeout=4000",
                                     "--screenshot=" + png.string()};
    // Chromium's sandbox refuses to run as root; only then is it left off.
    if (::getuid() == 0) args.push_back("--no-sandbox");
    args.push_back(url);
    RunResult run = client(args, 90s);
    log = run.out;
    return run.status == 0 && fs::exists(png);
}

struct Rgb {
    int r, g, b;
};

// The colour at a point of a PNG, read with SDL_image.
Rgb pixelAt(const fs::path& png, int x, int y) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(IMG_Load(png.c_str()), SDL_FreeSurface);
    if (!loaded) return {-1, -1, -1};
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgb(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGB24, 0), SDL_FreeSurface);
    const auto* row = static_cast<const unsigned char*>(rgb->pixels) + y * rgb->pitch;
    return {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
}

// The text that tesseract reads in a screenshot.
std::string textIn(const fs::path& png) { return client({"tesseract", png.string(), "stdout"}, 60s).out; }
}  // namespace

TEST(ServedPage, ShowsThePictureAndTheDistanceOfTheFrameOnShow) {
    ServedViewer viewer;
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    struct Shot {
        Rgb colour;
        int distance;
    };
    const Shot shots[] = {{{220, 40, 40}, 1234}, {{40, 60, 220}, 5678}};
    TempDir out;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Shot& shot = shots[i];
        Bytes frame = colourJpeg(320, 240, shot.colour.r, shot.colour.g, shot.colour.b);
        ASSERT_TRUE(viewer.send(frame, shot.distance)) << viewer.output();
        fs::path png = out.path() / ("shot" + std::to_string(i) + ".png");
        // Chromium takes its screenshot at a set time after it opened the page; on a loaded
        // machine the page may not have its first picture by then, so it is taken again until
        // the picture is there.
        Rgb seen{};
        for (int attempt = 0; attempt < 5; ++attempt) {
            std::string log;
            ASSERT_TRUE(screenshot(viewer.url("/"), png, log)) << log;
            seen = pixelAt(png, 330, 250);
            if (std::abs(seen.r - shot.colour.r) + std::abs(seen.g - shot.colour.g) +
                    std::abs(seen.b - shot.colour.b) <
                72) {
                break;
            }
        }
        EXPECT_NEAR(seen.r, shot.colour.r, 24);
        EXPECT_NEAR(seen.g, shot.colour.g, 24);
        EXPECT_NEAR(seen.b, shot.colour.b, 24);
        std::string text = textIn(png);
        EXPECT_NE(text.find(std::to_string(shot.distance) + " mm"), std::string::npos) << text;
        EXPECT_NE(text.find("Link: streaming"), std::string::npos) << text;
        EXPECT_NE(text.find("Received " + std::to_string(i + 1)), std::string::npos) << text;
    }
}

namespace {
// The columns of a PNG in which the chart's line colour (#06c) shows.
int chartLineColumns(const fs::path& png) {
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> loaded(IMG_Load(png.c_str()), SDL_FreeSurface);
    if (!loaded) return -1;
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> rgb(
        SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGB24, 0), SDL_FreeSurface);
    int columns = 0;
    for (int x = 0; x < rgb->w; ++x) {
        for (int y = 0; y < rgb->h; ++y) {
            const auto* pixel = static_cast<const unsigned char*>(rgb->pixels) + y * rgb->pitch + 3 * x;
            if (pixel[0] < 50 && std::abs(pixel[1] - 102) < 40 && std::abs(pixel[2] - 204) < 40) {
                ++columns;
                break;
            }
        }
    }
    return columns;
}
}  // namespace

// A page opened after the frames came, with none coming since, still charts them: the records
// of the last 10 s come with the page. The events alone would give it one point at most.
TEST(ServedPage, TheChartHasTheLastSecondsAtLoad) {
    ServedViewer viewer;
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    const Bytes frame = colourJpeg(320, 240, 220, 40, 40);
    // Half a second apart, as a slow head sends them: 2.5 s of the chart's 10 s, some 120 of
    // its 480 columns.
    for (int distance : {1000, 1400, 1100, 1600, 1200, 1500}) {
        ASSERT_TRUE(viewer.send(frame, distance)) << viewer.output();
        std::this_thread::sleep_for(500ms);
    }
    TempDir out;
    const fs::path png = out.path() / "chart.png";
    int columns = 0;
    for (int attempt = 0; attempt < 5 && columns < 50; ++attempt) {
        std::string log;
        ASSERT_TRUE(screenshot(viewer.url("/"), png, log)) << log;
        columns = chartLineColumns(png);
    }
    EXPECT_GE(columns, 50) << "the chart's line runs across the frames received before the page opened";
}

// The page's buttons, clicked in a real Chromium: Freeze holds the picture and its distance
// while frames keep coming, Snapshot downloads the frame on show under the window's kind of
// name, and the CSV's link gives the run's rows.
TEST(ServedPage, FreezeHoldsThePictureSnapshotDownloadsItAndTheCsvIsLinked) {
    ServedViewer viewer({"--csv", "run.csv"});
    ASSERT_TRUE(viewer.ready()) << viewer.output();
    const Bytes held = colourJpeg(320, 240, 220, 40, 40);
    ASSERT_TRUE(viewer.send(held, 1001)) << viewer.output();
    TempDir downloads;
    const std::string byId = "document.getElementById";
    // `recent`, `fetching` and `shown` are the page's own: once frame 1003's event has come
    // and no fetch is under way, a picture that was not held would have been replaced.
    Child driver(
        command({"python3", std::string(SERVE_TEST_DIR) + "/pageDriver.py", viewer.url("/"),
                 downloads.path().string(), "until:" + byId + "('distance').textContent === '1001 mm'",
                 "eval:" + byId + "('freeze').click(), window.heldPicture = shown, 'frozen'",
                 "until:recent.some((r) => r[2] === 1003) && !fetching",
                 "eval:[shown === window.heldPicture, " + byId + "('distance').textContent]",
                 "eval:" + byId + "('snapshot').click(), 'clicked'", "download",
                 "eval:" + byId + "('freeze').click(), 'live'",
                 "until:" + byId + "('distance').textContent === '1003 mm'",
                 "eval:" + byId + "('csv').hidden",
                 "until:fetch(" + byId +
                     "('csv').href).then((r) => r.text()).then((t) =>"
                     " t.startsWith('time,') && t.includes(',1001,') && t.includes(',1003,'))"}),
        {}, withoutDisplay);
    ASSERT_TRUE(driver.waitForOut("eval 2 \"frozen\"\n", 60s)) << driver.out() << driver.err();
    ASSERT_TRUE(viewer.send(colourJpeg(320, 240, 40, 60, 220), 1002)) << viewer.output();
    ASSERT_TRUE(viewer.send(colourJpeg(320, 240, 40, 200, 40), 1003)) << viewer.output();
    ASSERT_EQ(driver.wait(120s), 0) << driver.out() << driver.err();
    const std::string& said = driver.out();
    EXPECT_NE(said.find("eval 4 [true, \"1001 mm\"]\n"), std::string::npos) << said;
    EXPECT_NE(said.find("eval 9 false\n"), std::string::npos) << "the CSV's link shows: " << said;

    std::vector<fs::path> files(fs::directory_iterator(downloads.path()), fs::directory_iterator());
    ASSERT_EQ(files.size(), 1u) << said;
    const std::string name = files[0].filename().string();
    EXPECT_TRUE(
        std::regex_match(name, std::regex(R"(snapshot_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.\d{3}_1001_mm\.jpg)")))
        << name;
    EXPECT_TRUE(contentOf(files[0]) == held) << "the snapshot is the held frame's bytes";
}
