#pragma once

#include <atomic>

class Displayer;
class StopSignal;

// Opens the window and its renderer. False when there is no window a user could see and
// close: either failed (no display, as over ssh), or SDL fell back to a driver that draws
// nowhere. Then the display is taken down again and the viewer runs without a window.
bool openWindow(Displayer& displayer);

// While start-up waits for the device or its first frame, the waits on `stop` keep the window
// answering: its events are handled, and closing it sets quit and requests the stop, as Ctrl-C
// does. Main thread; call stopWatchingWindow before another thread waits on `stop`.
void watchWindowWhileStarting(Displayer& displayer, StopSignal& stop, std::atomic<bool>& quit);
void stopWatchingWindow(StopSignal& stop);
