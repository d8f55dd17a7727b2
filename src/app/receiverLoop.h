#pragma once

#include <atomic>

class Receiver;

// The process-wide stop flag: set once the user closes the window or sends SIGINT or SIGTERM,
// never cleared. Written by the main thread's render loop and by the signal handlers, read by
// the worker between frames.
extern std::atomic<bool> quit;

// The worker's thread body: receives every frame after the first, saving it with saveImages,
// and hands it to the display, with the raw dump when printRaw is set; until quit is set.
void receiverLoop(Receiver** receiver, std::atomic<bool>* quit, bool printRaw, bool saveImages);
