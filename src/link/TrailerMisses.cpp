/*
 * Tracks runs of missed distances through a frame number and a run length kept between calls.
 * frameEnded has to be called once per frame, in order, or the reported numbers drift.
 */
#include "link/TrailerMisses.h"

#include <iostream>
#include <string>

namespace {
std::string duration(int milliseconds) {
    return milliseconds % 1000 == 0 ? std::to_string(milliseconds / 1000) + " s"
                                    : std::to_string(milliseconds) + " ms";
}

const char* frames(long count) { return count == 1 ? " frame kept" : " frames kept"; }
}  // namespace

void TrailerMisses::frameEnded(bool missed, int waitMilliseconds) {
    if (missed && count_ == 0) {
        std::cerr << "No distance behind frame " << std::dec << frame_ << " within "
                  << duration(waitMilliseconds) << "; frames keep the last distance" << std::endl;
    }
    if (!missed && count_ > 0) {
        std::cerr << "Distances again from frame " << std::dec << frame_ << ": " << count_ << frames(count_)
                  << " the last distance" << std::endl;
    }
    // Misses at frames 5 to 7 and a trailer at 8 print at 5 and at 8, the latter with a count of
    // 3.
    count_ = missed ? count_ + 1 : 0;
    ++frame_;
}

void TrailerMisses::end() {
    if (count_ > 0) {
        std::cerr << "No distance to the end: " << std::dec << count_ << frames(count_)
                  << " the last distance" << std::endl;
    }
    count_ = 0;
}
