/*
 * Stamps each frame from two clocks: the system's for the date, and the steady one for the time
 * since the start, which setting the system's time does not disturb.
 */
#include "records/ReceptionClock.h"

#include "records/imageName.h"

ReceptionClock::ReceptionClock() : start_(std::chrono::steady_clock::now()) {}

FrameRecord ReceptionClock::stamp(int distance, bool distanceFresh, const std::string& savedFile) {
    return FrameRecord{std::chrono::system_clock::now(),
                       std::chrono::steady_clock::now() - start_,
                       frames_++,
                       distance,
                       distanceFresh,
                       savedFile,
                       imageNumberOf(savedFile)};
}
