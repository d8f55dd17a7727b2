#include "link/Receiver.h"

Receiver::Receiver(Displayer* displayer) : displayer(displayer) {}

void Receiver::publishFrame(const std::vector<unsigned char>& frame) {
    int slot;
    {
        std::lock_guard<std::mutex> lock(frameMutex);
        currentFrameIndex = (currentFrameIndex + 1) % 3;
        slot = currentFrameIndex;
    }
    // The copy runs outside the lock: only this thread writes the slots.
    frameSlots[slot] = frame;
}
