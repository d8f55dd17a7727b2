/*
 * Acts on the X server as a client of its own, beside the program under test. Each public function
 * opens a connection to the server that DISPLAY names, and DisplayCloser ends it on every return.
 * Closing a window means walking the window tree from the root to the title, then sending that
 * window a client message; covering the screen means mapping a window, waiting on the caller's
 * condition and destroying it again.
 */
#include "XWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

#include "waiting.h"

namespace {
struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

bool hasTitle(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    bool same = XFetchName(display, window, &name) != 0 && name != nullptr && title == name;
    // Xlib allocated the name, so it is freed whether or not it matched.
    if (name != nullptr) XFree(name);
    return same;
}

// Searches depth first and returns the first match, or 0. It goes below the root's children
// because a window manager may put a window inside a frame of its own.
Window findWindow(Display* display, Window parent, const std::string& title) {
    Window root, ignored;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &ignored, &children, &count) == 0) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        found = hasTitle(display, children[i], title) ? children[i] : findWindow(display, children[i], title);
    }
    if (children != nullptr) XFree(children);
    return found;
}
}  // namespace

bool closeWindowNamed(const std::string& title) {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return false;
    Window window = findWindow(display.get(), DefaultRootWindow(display.get()), title);
    if (window == 0) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    // With format 32 Xlib takes the data as longs, even where a long has 64 bits.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.get(), window, False, NoEventMask, &event);
    XFlush(display.get());
    return true;
}

bool coverScreenUntil(const std::function<bool()>& covered, std::chrono::milliseconds timeout) {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) return false;
    int screen = DefaultScreen(display.get());
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display.get(), screen);
    // Placed by the program itself, as a pop-up is: no window manager moves it aside.
    attributes.override_redirect = True;
    Window cover =
        XCreateWindow(display.get(), RootWindow(display.get(), screen), 0, 0,
                      static_cast<unsigned>(DisplayWidth(display.get(), screen)),
                      static_cast<unsigned>(DisplayHeight(display.get(), screen)), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(display.get(), cover);
    // Waits until the server has handled the mapping, before `covered` is first asked.
    XSync(display.get(), False);
    bool shown = eventually(covered, timeout, std::chrono::milliseconds(20));
    // Also done after a timeout, so the screen is never left covered.
    XDestroyWindow(display.get(), cover);
    XSync(display.get(), False);
    return shown;
}
