#pragma once

#include <string>

// Asks the top-level window with this title to close, as a window manager does when the user
// clicks its close button: a WM_DELETE_WINDOW message. False when no such window is there.
bool closeWindowNamed(const std::string& title);
