#pragma once

#include "headsim/options.h"

// The distance the head reports after each frame: a fixed one or a ramp that wraps.
class DistanceSource {
public:
    explicit DistanceSource(int fixed) : ramp_{fixed, fixed, 1}, current_(fixed) {}
    explicit DistanceSource(const Ramp& ramp) : ramp_(ramp), current_(ramp.from) {}

    // The distance for the next frame.
    int next();

private:
    Ramp ramp_;
    int current_;
};
