#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "app/receiverLoop.h"
#include "app/runSetUp.h"
#include "bench/benchLoops.h"
#include "bench/benchSetUps.h"
#include "display/Displayer.h"
#include "os/StopSignal.h"

int runFlip(const BenchCommand&) {
    // Any video driver will do, also one that draws into memory: then Ctrl-C ends the flipping.
    std::unique_ptr<StopSignal> stop = takeStopSignals();
    if (!stop) {
        return 1;
    }
    static Displayer displayer;
    displayer.setStopSignal(stop.get());
    if (displayer.createWindow() != 0 || displayer.renderWindow() != 0) {
        std::cerr << "bench flip: no window to flip the textures in (see the SDL error above)" << std::endl;
        return 1;
    }
    // The flipper is the one converting thread; the window loop draws what it converts.
    std::thread(windowFlipThread, &displayer).detach();
    displayer.windowLoop(&quit);
    // The flipper never returns and goes on using the display, so neither tearing the display
    // down nor running the exit handlers under it is safe. Ending the process at once is.
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(0);
}
