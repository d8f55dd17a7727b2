#include "bench/benchSetUps.h"

int runBench(const BenchCommand& command) {
    switch (command.mode) {
    case BenchMode::monitor:
        return runMonitor(command);
    case BenchMode::flip:
        return runFlip(command);
    case BenchMode::simulate:
        return runSimulate(command);
    case BenchMode::capture:
        return runCapture(command);
    }
    return 1;
}
