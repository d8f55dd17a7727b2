#include <memory>
#include <thread>

#include "app/receiverLoop.h"
#include "app/runSetUp.h"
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
}  // namespace

int runSimulate(const BenchCommand& command) {
    std::unique_ptr<StopSignal> stop = takeStopSignals();
    if (!stop) {
        return 1;
    }
    Displayer displayer;
    displayer.setStopSignal(stop.get());
    // As in main: one Receiver for the whole run, never destroyed. It opens no device: every
    // stream read is a simulated one, and the simulated frames carry no distance trailer.
    static Receiver* receiver = newReceiver(&displayer, *stop);
    receiver->setSimulatedStream(true, framePauseNanoseconds);

    bool window = openWindow(displayer);

    // Start-up on the main thread as in main: the start-up picture, the first frame (t1) shown,
    // then the viewer's own worker loop receives t2, t1, ... through the real frame assembly.
    receiver->initTextures();
    receiver->fillBuffer(false);
    WrapperBufferToDisplay(&receiver);
    std::thread worker(receiverLoop, &receiver, &quit, command.printRaw, command.saveImages);

    if (window) {
        displayer.windowLoop(&quit);
    } else {
        waitForStop(*stop);
    }
    stop->request();
    worker.join();
    return 0;
}
