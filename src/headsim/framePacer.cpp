/*
 * Keeps a due time that moves on by one period per paced call; without a positive rate it only
 * checks for a stop.
 */
#include "headsim/framePacer.h"

#include "os/StopSignal.h"

FramePacer::FramePacer(int fps, const StopSignal* stop)
    : period_(fps > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / fps
                      : Clock::duration::zero()),
      due_(Clock::now()),
      stop_(stop) {}

bool FramePacer::waitForNextFrame() {
    bool stopped = stop_ != nullptr && stop_->check();
    if (period_ == Clock::duration::zero() || stopped) return !stopped;
    Clock::time_point now = Clock::now();
    // At 10 fps, 60 ms late keeps the schedule; 250 ms late starts again from now.
    if (now > due_ + period_) due_ = now;
    long wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due_ - now).count();
    due_ += period_;
    return wait <= 0 || pauseUnlessStopped(wait, stop_);
}
