#pragma once

#include <SDL.h>

#include <memory>

#include "os/UniqueFd.h"

struct _XDisplay;

// How another thread wakes the render loop on X without going through the X server. SDL wakes
// a thread asleep in its event wait by sending a message to the window over a second connection
// to the server, which then passes it back on the first: every new picture costs the server's
// turn. Here the loop sleeps in poll on an eventfd of its own and on the X connection, so a
// conversion wakes it with one write, and the window's own events still wake it as before.
class LoopWake {
public:
    // Null where the window is not on X or no eventfd can be had: the loop then waits in SDL's
    // event wait as before. Main thread, once the window is open.
    static std::unique_ptr<LoopWake> forWindow(SDL_Window* window);

    LoopWake(UniqueFd event, _XDisplay* display);
    LoopWake(const LoopWake&) = delete;
    LoopWake& operator=(const LoopWake&) = delete;

    // Ends the current or next wait. Safe from any thread; whatever the caller queued for the
    // loop before this is in SDL's queue when the loop drains it after the wait.
    void wake() const;

    // What ended a wait; where several did, the first of these that did.
    enum class Ended { woken, stopped, windowEvents, timedOut };
    // Main thread, between two drains of SDL's queue: sleeps until a wake, an X event, `stopFd`
    // being readable (none when -1) or `milliseconds` have passed. Returns at once when Xlib
    // already holds events that the drain did not see. A wake is taken here, before the drain
    // that follows, so that one given during that drain ends the next wait. A failed or
    // interrupted wait counts as timed out: the loop drains and waits again either way.
    Ended wait(int stopFd, int milliseconds) const;

private:
    // Written by the constructor; then wake writes into the descriptor from any thread and wait
    // reads it on the main thread, which the kernel keeps safe.
    UniqueFd event_;
    // SDL's connection to the X server. Main thread only (wait), as SDL's own use of it.
    _XDisplay* display_;
};
