#include <memory>
#include <string>

#include "app/runSetUp.h"
#include "bench/benchLoops.h"
#include "bench/benchSetUps.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"

int runMonitor(const BenchCommand& command) {
    // Ctrl-C wakes the monitor's wait for the next packet (or for the device to appear);
    // readLoop then closes the device and returns.
    std::unique_ptr<StopSignal> stop = takeStopSignals();
    if (!stop) {
        return 1;
    }
    // As in main, the one Receiver lives for the whole run; the monitor hands nothing over.
    static Receiver* receiver = newReceiver(nullptr, *stop);
    std::string path = command.devicePath;
    readLoop(&receiver, path.data());
    return receiver->pathIsNotSerialLine() ? 1 : 0;
}
