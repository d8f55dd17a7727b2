#include "app/receiverLoop.h"

#include "link/Receiver.h"

std::atomic<bool> quit{false};

void receiverLoop(Receiver** receiver, std::atomic<bool>* quit, bool printRaw, bool saveImages) {
    while (!*quit) {
        (*receiver)->fillBuffer(saveImages);
        // A stop ends fillBuffer without a new frame; handing the last one over again would
        // only dump it a second time on the way out.
        if (*quit) {
            return;
        }
        (*receiver)->bufferToDisplay(printRaw);
    }
}
