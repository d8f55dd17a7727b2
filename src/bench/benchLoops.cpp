#include "bench/benchLoops.h"

#include <iostream>

#include "display/Displayer.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"
#include "os/pause.h"

namespace {
// After every packet. pauseNanoseconds resumes the sleep with the time left after a signal, so
// Ctrl-C's handler does not shorten it.
constexpr long monitorPauseNanoseconds = 3'000'000L;
}  // namespace

void readLoop(Receiver** receiver, char* path) {
    Receiver& link = **receiver;
    link.openStream(path);
    // A path that is no serial line was refused: there is nothing to monitor.
    if (link.pathIsNotSerialLine()) {
        return;
    }
    // Only a stop while the device was missing leaves no descriptor to configure.
    if (link.fd != -1) {
        link.initSerial();
    }
    Packet packet{};
    while (!link.givenStopSignal()->requested()) {
        // The monitor waits for the device and the stop together before each read, so that a
        // stop while the head is silent ends it at once and prints no packet of zeros.
        if (!waitForInput(link.fd, link.givenStopSignal())) {
            break;
        }
        link.readCdcData(&packet);
        if (link.findStart(&packet) != -1) {
            std::cout << "start" << std::endl;
        } else if (link.findEnd(&packet) != -1) {
            std::cout << "stop" << std::endl;
        } else {
            std::cout << "-";
        }
        pauseNanoseconds(monitorPauseNanoseconds);
    }
    link.closeStream();
}

void windowFlipThread(Displayer* displayer) { displayer->flipThroughTextures(); }

void WrapperBufferToDisplay(Receiver** receiver) { (*receiver)->bufferToDisplay(false); }
