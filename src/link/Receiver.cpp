#include "link/Receiver.h"

#include "display/Displayer.h"
#include "frames/testFrames.h"

// The display starts with the built-in frame t1, the picture of eight colour bars.
Receiver::Receiver(Displayer* displayer) : initialFrame(t1), displayer(displayer) {}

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

void Receiver::initTextures() {
    // Three texture slots taken in turn: after four conversions every slot holds the picture,
    // and the render loop never finds an empty one before the first frame arrives.
    for (int i = 0; i < 4; ++i) {
        displayer->vectorToTexture(&initialFrame, false);
    }
}

void Receiver::bufferToDisplay(bool printRaw) {
    int slot;
    {
        std::lock_guard<std::mutex> lock(frameMutex);
        slot = currentFrameIndex;
    }
    // The slot needs no lock: only this thread writes it, and the publication that filled it
    // has finished.
    displayer->setHandedOver({distance, framesSaved});
    displayer->vectorToTexture(&frameSlots[slot], printRaw);
}
