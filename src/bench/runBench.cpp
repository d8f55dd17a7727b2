/*
 * Hands a parsed command to the set-up for its mode and passes on its exit status; help and
 * version are printed here.
 */
#include "bench/benchSetUps.h"

#include <iostream>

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
        case BenchMode::help:
            std::cout << benchHelp(command.program);
            return 0;
        case BenchMode::version:
            std::cout << benchVersion();
            return 0;
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new mode is not handled.
    return 1;
}
