#include "app/runSetUp.h"

#include <iostream>
#include <system_error>

#include "app/receiverLoop.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"

std::unique_ptr<StopSignal> takeStopSignals() {
    try {
        auto stop = std::make_unique<StopSignal>(quit);
        stop->takeSignals();
        return stop;
    } catch (const std::system_error& failure) {
        std::cerr << "Failed to set up the stop: " << failure.what() << std::endl;
        return nullptr;
    }
}

Receiver* newReceiver(Displayer* displayer, const StopSignal& stop) {
    auto* receiver = new Receiver(displayer);
    receiver->setStopSignal(&stop);
    return receiver;
}
