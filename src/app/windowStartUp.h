#pragma once

class Displayer;
class StopSignal;

// Opens the window and its renderer. False when there is no window a user could see and
// close: either failed (no display, as over ssh), or SDL fell back to a driver that draws
// nowhere. Then the display is taken down again and the viewer runs without a window. With
// `wanted` false (--no-window) no window is tried at all, display or not, and nothing is said.
bool openWindow(Displayer& displayer, bool wanted = true);

// While start-up waits for the device or its first frame, the waits and checks on `stop` keep
// the window answering, whether the head is missing, silent or trickling: its events are
// handled, and closing it requests the stop, as Ctrl-C does. The display must have been given
// `stop` (setStopSignal). With `drawing` (the overlay is on), a pass is drawn whenever the
// events ask for one, so that the overlay says what start-up waits for; without it the window
// is left undrawn until the first frame. Main thread; call stopWatchingWindow before another
// thread waits on `stop`.
void watchWindowWhileStarting(Displayer& displayer, StopSignal& stop, bool drawing = false);
void stopWatchingWindow(StopSignal& stop);
