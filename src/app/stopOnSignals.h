#pragma once

#include <atomic>

class StopSignal;

// From now on SIGINT and SIGTERM set *quit and request the stop, in every phase of the run:
// waiting for the device, for the first frame, in the window loop, or without a window.
// Replaces the handlers SDL installs, which only queue a quit event that start-up never polls.
void stopOnSignals(std::atomic<bool>* quit, const StopSignal* stop);

// Blocks until a stop is requested.
void waitForStop(const StopSignal& stop);
