#include "headsim/distanceSource.h"

int DistanceSource::next() {
    int value = current_;
    // A ramp may fall as well as climb; it never passes `to`.
    if (ramp_.from <= ramp_.to) {
        current_ = ramp_.to - current_ < ramp_.step ? ramp_.from : current_ + ramp_.step;
    } else {
        current_ = current_ - ramp_.to < ramp_.step ? ramp_.from : current_ - ramp_.step;
    }
    return value;
}
