#include "app/receiverLoop.h"

#include "link/Receiver.h"
#include "link/StopSignal.h"

void receiverLoop(Receiver** receiver, const StopSignal& stop, bool printRaw, bool saveImages) {
    while (!stop.requested()) {
        (*receiver)->fillBuffer(saveImages);
        // A stop ends fillBuffer without a new frame; handing the last one over again would
        // only dump it a second time on the way out.
        if (stop.requested()) {
            return;
        }
        (*receiver)->bufferToDisplay(printRaw);
    }
}
