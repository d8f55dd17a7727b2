#pragma once

class Displayer;

// Opens the window and its renderer. False when there is no window a user could see and
// close: either failed (no display, as over ssh), or SDL fell back to a driver that draws
// nowhere. Then the display is taken down again and the viewer runs without a window.
bool openWindow(Displayer& displayer);
