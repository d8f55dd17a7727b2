#include "app/runSetUp.h"

#include <unistd.h>

#include <string>

#include "app/receiverLoop.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"
#include "os/writeAll.h"

std::unique_ptr<StopSignal> takeStopSignals() {
    auto stop = std::make_unique<StopSignal>(quit);
    if (stop->failure().empty()) {
        stop->takeSignals();
    }
    if (!stop->failure().empty()) {
        // Written to the descriptor itself: with none left to spare, nothing on the way should
        // need one (a sanitizer's check of a stream does).
        std::string line = "Failed to set up the stop: " + stop->failure() + "\n";
        stop.reset();
        writeAll(STDERR_FILENO, reinterpret_cast<const unsigned char*>(line.data()), line.size());
        return nullptr;
    }
    return stop;
}

Receiver* newReceiver(Displayer* displayer, const StopSignal& stop) {
    auto* receiver = new Receiver(displayer);
    receiver->setStopSignal(&stop);
    return receiver;
}
