#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <memory>
#include <string>
#include <vector>

#include "display/window/distanceHistory.h"
#include "display/window/textLabel.h"

// What the overlay shows in one pass.
struct OverlayValues {
    int distance = -1;  // of the frame on screen; -1: none
    int framesPerSecond = 0;
    long framesReceived = 0;
    int framesSaved = 0;
    std::string summary;  // the chart's minimum, maximum and mean
    std::string link;
    bool frozen = false;
};

struct FontDeleter {
    void operator()(TTF_Font* font) const { TTF_CloseFont(font); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

// The readout drawn over the picture: the distance large at the top left, the counters and the
// link's state small below it, and the strip chart of the last seconds' distances at the bottom
// left. Made and used on the main thread, drawn inside the render pass under the display lock.
class Overlay {
public:
    // Opens SDL_ttf and the font; on failure says why in one line on standard error and gives
    // nothing, and the window goes on without an overlay.
    static std::unique_ptr<Overlay> open();
    ~Overlay();
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    void draw(SDL_Renderer* renderer, const OverlayValues& values, const DistanceHistory& history,
              SteadyClock::time_point now);

    // Renders of all labels so far, for the tests of rendering only on a change.
    int textRenders() const;

private:
    Overlay(std::unique_ptr<std::vector<unsigned char>> fontBytes, FontPtr large, FontPtr small)
        : fontBytes(std::move(fontBytes)), large(std::move(large)), small(std::move(small)) {}
    void drawChart(SDL_Renderer* renderer, const DistanceHistory& history, SteadyClock::time_point now,
                   const std::string& summary, int outputWidth, int outputHeight);

    // The font file's bytes, read once; both fonts read from them until they close.
    std::unique_ptr<std::vector<unsigned char>> fontBytes;
    FontPtr large;
    FontPtr small;
    TextLabel distanceLabel, rateLabel, receivedLabel, savedLabel, linkLabel, frozenLabel, summaryLabel;
};
