/*
 * Draws the text readout and the distance chart over whatever the renderer already holds. Opening
 * reads the font file into memory once and opens it at two sizes, undoing each earlier step if a
 * later one fails. Each drawing stacks the labels downwards from the top margin, then places the
 * chart from the bottom edge upwards with its summary above it. The fonts depend on both SDL_ttf
 * and the bytes in memory, so they close before either goes.
 */
#include "display/window/Overlay.h"

#include <algorithm>
#include <iostream>

#include "display/window/fontPath.h"

namespace {
constexpr int largePoints = 72;
constexpr int smallPoints = 22;
constexpr int margin = 20;
constexpr int chartWidth = 600;
constexpr int chartHeight = 160;
constexpr SDL_Color chartBox{70, 70, 70, 255};
constexpr SDL_Color chartLine{255, 220, 0, 255};
}  // namespace

std::unique_ptr<Overlay> Overlay::open() {
    std::optional<std::string> font = findOverlayFont();
    if (!font) {
        std::cerr << "No overlay: no DejaVu font found through fontconfig or in /usr/share/fonts "
                     "(install fonts-dejavu-core)"
                  << std::endl;
        return nullptr;
    }
    if (TTF_Init() != 0) {
        std::cerr << "No overlay: failed to initialise SDL_ttf: " << TTF_GetError() << std::endl;
        return nullptr;
    }
    // Held by pointer, the vector itself stays put when ownership passes to the Overlay, so the
    // address given to the fonts remains good.
    auto bytes = std::make_unique<std::vector<unsigned char>>();
    std::string problem = readFontFile(*font, *bytes);
    if (!problem.empty()) {
        std::cerr << "No overlay: failed to open the font " << *font << ": " << problem << std::endl;
        TTF_Quit();
        return nullptr;
    }
    // The fonts read their glyphs from these bytes for as long as they are open.
    const auto openSized = [&](int points) {
        // The 1 makes SDL_ttf close the stream along with the font; the bytes beneath it stay
        // ours.
        return FontPtr(
            TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1, points));
    };
    FontPtr large = openSized(largePoints);
    FontPtr small = openSized(smallPoints);
    if (!large || !small) {
        std::cerr << "No overlay: failed to open the font " << *font << ": " << TTF_GetError() << std::endl;
        // One size may have opened although the other failed, and an open font must be closed
        // before TTF_Quit.
        large.reset();
        small.reset();
        TTF_Quit();
        return nullptr;
    }
    return std::unique_ptr<Overlay>(new Overlay(std::move(bytes), std::move(large), std::move(small)));
}

// Members are destroyed only after this body has run, which would be after TTF_Quit, hence the
// explicit resets.
Overlay::~Overlay() {
    // The labels' textures go with the renderer; the fonts must close before SDL_ttf does.
    large.reset();
    small.reset();
    TTF_Quit();
}

void Overlay::draw(SDL_Renderer* renderer, const OverlayValues& values, const DistanceHistory& history,
                   SteadyClock::time_point now) {
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);

    const std::string distance = values.distance < 0 ? "--- mm" : std::to_string(values.distance) + " mm";
    // Here y is the bottom of the last text drawn. If the distance is 80 high, y becomes 100 and
    // the next line starts at 104; with a height of 26 that line moves y to 130.
    int y = margin + distanceLabel.draw(renderer, large.get(), distance, margin, margin).h;
    const auto line = [&](TextLabel& label, const std::string& text) {
        y += label.draw(renderer, small.get(), text, margin, y + 4).h + 4;
    };
    line(rateLabel, std::to_string(values.framesPerSecond) + " fps");
    line(receivedLabel, "received " + std::to_string(values.framesReceived));
    line(savedLabel, "saved " + std::to_string(values.framesSaved));
    line(linkLabel, values.link);
    // Last in the column, so that its coming and going shifts no other line.
    if (values.frozen) {
        line(frozenLabel, "frozen");
    }
    drawChart(renderer, history, now, values.summary, outputWidth, outputHeight);
}

void Overlay::drawChart(SDL_Renderer* renderer, const DistanceHistory& history, SteadyClock::time_point now,
                        const std::string& summary, int outputWidth, int outputHeight) {
    // A small window (--resizable) gets a smaller chart, clear of the readout above it.
    const int width = std::min(chartWidth, outputWidth - 2 * margin);
    // In a 640 x 480 output the chart is 600 wide and min(160, 96) = 96 high, with its top at 480
    // - 20 - 96 = 364.
    const int height = std::min(chartHeight, outputHeight / 5);
    const SDL_Rect box{margin, outputHeight - margin - height, width, height};
    fillRect(renderer, box, chartBox);
    const SDL_Rect plot{box.x + 8, box.y + 8, box.w - 16, box.h - 16};
    std::vector<SDL_Point> points = history.chartPoints(now, plot);
    if (!points.empty()) {
        Uint8 r, g, b, a;
        // The draw colour is state of the renderer shared with the rest of the pass, so it is put
        // back after the line.
        SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
        SDL_SetRenderDrawColor(renderer, chartLine.r, chartLine.g, chartLine.b, chartLine.a);
        // Twice, one pixel apart: a one-pixel line is hard to see over a moving picture.
        for (int pass = 0; pass < 2; ++pass) {
            // SDL draws no line from a single point, so the first sample would be invisible
            // without this case.
            if (points.size() == 1) {
                SDL_RenderDrawPoint(renderer, points[0].x, points[0].y);
            } else {
                SDL_RenderDrawLines(renderer, points.data(), static_cast<int>(points.size()));
            }
            for (SDL_Point& point : points) {
                ++point.y;
            }
        }
        SDL_SetRenderDrawColor(renderer, r, g, b, a);
    }
    int summaryHeight = 0;
    // The text is placed by its top edge, so its height must be known first. With the box at 364
    // and a height of 26 it starts at 322, leaving 16 pixels above the box.
    TTF_SizeUTF8(small.get(), summary.c_str(), nullptr, &summaryHeight);
    summaryLabel.draw(renderer, small.get(), summary, box.x, box.y - summaryHeight - 12 - 4);
}

// A label added to the class must be added here too, or its renders go uncounted.
int Overlay::textRenders() const {
    return distanceLabel.renders() + rateLabel.renders() + receivedLabel.renders() + savedLabel.renders() +
           linkLabel.renders() + frozenLabel.renders() + summaryLabel.renders();
}
