#pragma once

class Displayer;
class Receiver;
class StopSignal;

// The packet monitor: opens and configures the device at `path`, then, until a stop is requested
// on the receiver's stopSignal (which it needs), reads one packet at a time and prints "start"
// (a start marker), "stop" (an end marker) or "-", pausing 3 ms after each; then closes the
// device. Assembles no frame. While it runs it is the
// only user of the Receiver.
void readLoop(Receiver** receiver, char* path);

// Thread body that shows the built-in frames in turn in the display's slots; never returns.
void windowFlipThread(Displayer* displayer);

// One hand-over of the newest published frame to the display, without the raw dump. Subject to
// the worker's rule: one converting thread at a time.
void WrapperBufferToDisplay(Receiver** receiver);
