#pragma once

#include <SDL.h>

class StopSignal;

// Xlib ends the whole process at once when the connection to the X server breaks, from inside
// whatever SDL call noticed it: the worker may be half-way through a saved frame and the line
// keeps the settings the viewer gave it. Instead the loss requests `stop`, and the run ends the
// ordinary way (the worker joined, the line given back); SDL's later calls on the dead
// connection return at once. Nothing happens for a window that is not on X. Main thread, once
// the window is open; `stop` must outlive the window.
void stopOnDisplayLoss(SDL_Window* window, const StopSignal& stop);

// The connection to the X server was lost: the run is to end with status 1.
bool displayLost();
