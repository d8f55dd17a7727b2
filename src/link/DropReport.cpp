/*
 * Writes dropped frames to standard error, limiting the lines about early start markers to
 * linesPerSecond in a window. A window opens with a drop, not by a timer, so end() has to be
 * called after the last drop or the held-back count stays untold.
 */
#include "link/DropReport.h"

#include <iostream>

void DropReport::dropped(const FrameAssembler::Drop& drop, Clock::time_point now) {
    if (now - secondStart_ >= std::chrono::seconds(1)) {
        end();
        secondStart_ = now;
        linesThisSecond_ = 0;
    }
    // A frame over the bound takes megabytes to come about: each is told.
    if (drop.reason == FrameAssembler::DropReason::tooLong) {
        std::cerr << "Dropped frame: no end marker within " << std::dec << maxFrameBytes << " bytes"
                  << std::endl;
        return;
    }
    // Of 25 such drops in one window, 10 get a line and 15 are only counted.
    if (linesThisSecond_ == linesPerSecond) {
        ++heldBack_;
        return;
    }
    ++linesThisSecond_;
    std::cerr << "Dropped frame: a new start marker after " << std::dec << drop.bytes
              << " bytes without an end marker" << std::endl;
}

void DropReport::end() {
    if (heldBack_ > 0) {
        std::cerr << "Dropped frames: " << std::dec << heldBack_ << " more, too many to tell one by one"
                  << std::endl;
        heldBack_ = 0;
    }
}
