#include <string>

#include "bench/benchLoops.h"
#include "bench/benchSetUps.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"

int runMonitor(const BenchCommand& command) {
    // As in main, the one Receiver lives for the whole run; the monitor hands nothing over.
    static Receiver* receiver = new Receiver(nullptr);
    StopSignal stop;
    // Ctrl-C wakes the monitor's wait for the next packet (or for the device to appear);
    // readLoop then closes the device and returns.
    stop.takeSignals();
    receiver->setStopSignal(&stop);
    std::string path = command.devicePath;
    readLoop(&receiver, path.data());
    return receiver->pathIsNotSerialLine() ? 1 : 0;
}
