#pragma once

#include "bench/benchCommand.h"

// Each bench set-up runs until it is stopped and gives the exit status. Ctrl-C (SIGINT) or
// SIGTERM stops every one of them; the windowed ones also end when the window is closed.

// The packet monitor readLoop on the device, on the main thread.
int runMonitor(const BenchCommand& command);
// windowLoop on the main thread, windowFlipThread on its own thread.
int runFlip(const BenchCommand& command);
// The live viewer's pipeline with the device reads served by simulateRead.
int runSimulate(const BenchCommand& command);
// The device's raw byte stream written to a file.
int runCapture(const BenchCommand& command);

int runBench(const BenchCommand& command);
