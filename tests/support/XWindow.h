#pragma once

#include <chrono>
#include <functional>
#include <string>

// Asks the top-level window with this title to close, as a window manager does when the user
// clicks its close button: a WM_DELETE_WINDOW message. False when no such window is there.
bool closeWindowNamed(const std::string& title);

// Puts another program's window, plain white, over the whole screen until `covered()` holds
// (or the time runs out), then takes it away: the X server then asks the windows it covered to
// draw themselves anew, as when a user moves a window away. False when it could not be shown or
// `covered()` never held.
bool coverScreenUntil(const std::function<bool()>& covered, std::chrono::milliseconds timeout);
