/*
 * Keeps a sliding window of timed distances and derives the summary, the frame rate and the
 * chart's points from it. Only adding a sample removes old ones, so each reader filters by its own
 * `now`; otherwise stale samples would still count while no frame comes.
 */
#include "display/window/distanceHistory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void DistanceHistory::add(SteadyClock::time_point at, int distance) {
    kept.push_back({at, distance});
    // Stopping at the first young enough sample relies on times being added in order. With a span
    // of 10 s, adding at 12 s keeps a sample from 2 s and drops one from 1.9 s.
    while (!kept.empty() && kept.front().at < at - span) {
        kept.pop_front();
    }
}

DistanceHistory::Summary DistanceHistory::summary(SteadyClock::time_point now) const {
    Summary result;
    long long total = 0;
    for (const Sample& sample : kept) {
        if (sample.at < now - span) {
            continue;
        }
        if (result.count == 0) {
            // Starting from the first sample keeps the default 0 from passing as the minimum.
            result.min = result.max = sample.distance;
        }
        result.min = std::min(result.min, sample.distance);
        result.max = std::max(result.max, sample.distance);
        total += sample.distance;
        ++result.count;
    }
    if (result.count > 0) {
        result.mean = static_cast<double>(total) / static_cast<double>(result.count);
    }
    return result;
}

int DistanceHistory::framesInLastSecond(SteadyClock::time_point now) const {
    // At 5.0 s a sample from 4.0 s is out, while those from 4.1 s and 5.0 s count.
    const auto since = now - std::chrono::seconds(1);
    return static_cast<int>(std::count_if(kept.begin(), kept.end(), [&](const Sample& sample) {
        return sample.at > since && sample.at <= now;
    }));
}

std::vector<SDL_Point> DistanceHistory::chartPoints(SteadyClock::time_point now, SDL_Rect area) const {
    std::vector<SDL_Point> points;
    const Summary range = summary(now);
    if (range.count == 0 || area.w < 2 || area.h < 2) {
        return points;
    }
    const double spanNs = static_cast<double>(std::chrono::nanoseconds(span).count());
    // The last pixel inside the area, hence the -1. With x 28 and width 584 it is 611, and a
    // sample aged 5 s of 10 lands at 611 - 292 = 319.
    const int right = area.x + area.w - 1;
    const int bottom = area.y + area.h - 1;
    points.reserve(range.count);
    for (const Sample& sample : kept) {
        if (sample.at < now - span || sample.at > now) {
            continue;
        }
        const double age = static_cast<double>(std::chrono::nanoseconds(now - sample.at).count());
        const int x = right - static_cast<int>(std::lround(age / spanNs * (area.w - 1)));
        int y = area.y + area.h / 2;
        // Equal distances would divide by zero, so they keep the middle height. Otherwise, with
        // 100 to 200 in an area 80 high from y 0, 150 gives 79 - 40 = 39.
        if (range.max > range.min) {
            const double share = static_cast<double>(sample.distance - range.min) / (range.max - range.min);
            y = bottom - static_cast<int>(std::lround(share * (area.h - 1)));
        }
        points.push_back({x, y});
    }
    return points;
}

std::string summaryText(const DistanceHistory::Summary& summary) {
    if (summary.count == 0) {
        return "no distance yet";
    }
    char text[96];
    std::snprintf(text, sizeof text, "min %d  max %d  mean %.1f mm", summary.min, summary.max, summary.mean);
    return text;
}
