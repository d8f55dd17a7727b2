#include "headsim/framePacer.h"

#include <algorithm>
#include <thread>

#include "headsim/stopSignals.h"

FramePacer::FramePacer(int fps)
    : period_(fps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / fps
                      : Clock::duration::zero()),
      due_(Clock::now()) {}

bool FramePacer::waitForNextFrame() {
    if (period_ == Clock::duration::zero()) return !stopRequested();
    Clock::time_point now = Clock::now();
    if (now > due_ + period_) due_ = now;
    // Sleeps in slices so that a stop is seen within a tenth of a second at any rate.
    while (!stopRequested() && (now = Clock::now()) < due_) {
        std::this_thread::sleep_for(std::min<Clock::duration>(due_ - now, std::chrono::milliseconds(100)));
    }
    due_ += period_;
    return !stopRequested();
}
