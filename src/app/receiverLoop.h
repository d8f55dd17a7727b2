#pragma once

class Receiver;
class StopSignal;

// The worker's thread body: receives every frame after the first, saving it with saveImages,
// and hands it to the display, with the raw dump when printRaw is set; until a stop is
// requested on `stop`, which also ends the receiver's waits.
void receiverLoop(Receiver** receiver, const StopSignal& stop, bool printRaw, bool saveImages);
