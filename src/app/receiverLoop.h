#pragma once

#include <atomic>

class Receiver;

// The process-wide stop flag, never cleared. Set only by the viewer's StopSignal when a stop is
// requested (Ctrl-C, SIGTERM, SIGHUP, the window closed); read by the worker between frames.
extern std::atomic<bool> quit;

// The worker's thread body: receives every frame after the first, saving it with saveImages,
// and hands it to the display, with the raw dump when printRaw is set; until *quit is set. The
// stop that sets it also ends the receiver's waits.
void receiverLoop(Receiver** receiver, std::atomic<bool>* quit, bool printRaw, bool saveImages);
