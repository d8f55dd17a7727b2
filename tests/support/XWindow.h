#pragma once

#include <string>

// Asks the top-level window with this title to close, as a window manager does when the user
// clicks its close button: a WM_DELETE_WINDOW message. False when no such window is there.
bool closeWindowNamed(const std::string& title);

// Another program's window over the whole screen, plain white, for as long as it lives: when it
// goes, the X server asks the windows it covered to draw themselves anew, as when a user moves
// a window away. The X connection is the object's own.
class CoveringWindow {
public:
    CoveringWindow();
    ~CoveringWindow();
    CoveringWindow(const CoveringWindow&) = delete;
    CoveringWindow& operator=(const CoveringWindow&) = delete;

private:
    struct Connection;
    Connection* connection_;
};
