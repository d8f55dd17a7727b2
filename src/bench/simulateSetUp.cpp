#include <atomic>
#include <thread>

#include "app/windowStartUp.h"
#include "bench/benchLoops.h"
#include "bench/benchSetUps.h"
#include "display/Displayer.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"

namespace {
// About the frame rate of the head. Unpaced, the simulated stream would print thousands of
// distance lines a second and, with -s, fill the disk.
constexpr long framePauseNanoseconds = 33'000'000L;

// The worker's loop of the live viewer, paced.
void simulatedReceiverLoop(Receiver** receiver, const StopSignal* stop, bool printRaw, bool saveImages) {
    while (!stop->requested()) {
        (*receiver)->fillBuffer(saveImages);
        if (stop->requested()) {
            return;
        }
        (*receiver)->bufferToDisplay(printRaw);
        pauseUnlessStopped(framePauseNanoseconds, stop);
    }
}
}  // namespace

int runSimulate(const BenchCommand& command) {
    StopSignal stop;
    stop.takeSignals();
    Displayer displayer;
    // As in main: one Receiver for the whole run, never destroyed. It opens no device: every
    // stream read is a simulated one, and the simulated frames carry no distance trailer.
    static Receiver* receiver = new Receiver(&displayer);
    receiver->setStopSignal(&stop);
    receiver->setSimulatedStream(true);

    bool window = openWindow(displayer);

    // Start-up on the main thread as in main: the start-up picture, the first frame (t1) shown,
    // then the worker receives t2, t1, ... through the real frame assembly.
    receiver->initTextures();
    receiver->fillBuffer(false);
    WrapperBufferToDisplay(&receiver);
    std::thread worker(simulatedReceiverLoop, &receiver, &stop, command.printRaw, command.saveImages);

    if (window) {
        std::atomic<bool> closed{false};
        displayer.windowLoop(&closed, &stop);
    } else {
        waitForStop(stop);
    }
    stop.request();
    worker.join();
    return 0;
}
