#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "app/runSetUp.h"
#include "bench/benchSetUps.h"
#include "bench/streamCapture.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"
#include "os/UniqueFd.h"

int runCapture(const BenchCommand& command) {
    UniqueFd file(::open(command.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!file) {
        std::cerr << "bench capture: cannot create " << command.outputPath << ": " << std::strerror(errno)
                  << std::endl;
        return 1;
    }
    std::unique_ptr<StopSignal> stop = takeStopSignals();
    if (!stop) {
        return 1;
    }
    static Receiver* receiver = newReceiver(nullptr, *stop);

    // The device is opened and configured as the viewer does it, so the bytes are the ones
    // the viewer would read.
    receiver->openStream(command.devicePath.c_str());
    if (receiver->pathIsNotSerialLine()) {
        return 1;  // the reason is printed; a file is no head to capture from
    }
    CaptureResult result;
    if (receiver->fd != -1) {
        receiver->initSerial();
        result = captureStream(receiver->fd, file.get(), *stop, command.frameLimit);
        receiver->closeStream();
    }
    if (!result.error.empty()) {
        std::cerr << "bench capture: " << result.error << std::endl;
    }
    std::cout << "bench capture: " << std::dec << result.bytes << " bytes, " << result.frames
              << " frames written to " << command.outputPath << std::endl;
    return result.error.empty() ? 0 : 1;
}
