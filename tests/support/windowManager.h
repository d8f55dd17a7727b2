#pragma once

#include <memory>
#include <string>

#include "Child.h"

// A window manager (openbox) on the test's X server, so that windows are mapped, decorated and
// given the focus as on a user's desktop. Start it after the XvfbServer.
class WindowManager {
public:
    // False when openbox, wmctrl or xdotool is missing.
    static bool installed();
    // Starts openbox and waits until it manages the screen; throws when it does not.
    WindowManager();

private:
    std::unique_ptr<Child> openbox;
};

// Gives the window of this title the focus and types `keys` into it (xdotool key names, e.g.
// "space", "s", "F11"), as a user at the keyboard would. False when xdotool fails.
bool pressKeys(const std::string& title, const std::string& keys);

// Whether the X server has a window of exactly this title, mapped or not, as xdotool finds it.
bool windowShown(const std::string& title);
