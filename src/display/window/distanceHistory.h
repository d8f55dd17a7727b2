#pragma once

#include <SDL.h>

#include <chrono>
#include <deque>
#include <string>
#include <vector>

using SteadyClock = std::chrono::steady_clock;

// The distances of the frames received over the last seconds, for the overlay's strip chart
// and its frame rate. One thread at a time: the owner guards it.
class DistanceHistory {
public:
    struct Sample {
        SteadyClock::time_point at;
        int distance;
    };
    struct Summary {
        int min = 0;
        int max = 0;
        double mean = 0;
        std::size_t count = 0;
    };

    explicit DistanceHistory(std::chrono::milliseconds span = std::chrono::seconds(10)) : span(span) {}

    // Adds a frame's distance and forgets the samples older than the span before `at`.
    void add(SteadyClock::time_point at, int distance);

    // Over the samples within the span before `now`.
    Summary summary(SteadyClock::time_point now) const;
    // Frames in the second before `now`.
    int framesInLastSecond(SteadyClock::time_point now) const;
    // The chart's line in `area`: time from the left (now - span) to the right edge (now),
    // distance from min at the bottom to max at the top; a flat line sits in the middle.
    std::vector<SDL_Point> chartPoints(SteadyClock::time_point now, SDL_Rect area) const;

    const std::deque<Sample>& samples() const { return kept; }

private:
    std::chrono::milliseconds span;
    std::deque<Sample> kept;
};

// "min 100  max 200  mean 150.0 mm", or "no distance yet" without samples.
std::string summaryText(const DistanceHistory::Summary& summary);
