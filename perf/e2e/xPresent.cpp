// When a picture reaches the X server's screen, for players whose own code cannot be probed:
// watches the damage of the root window, which drawing into any window on it reports, and
// after each report reads one pixel of the screen. Each time that pixel's grey changes, one line
// "NANOSECONDS GREY" on standard output, the time on CLOCK_MONOTONIC (perf_head's clock) taken
// when the server has answered the read, so after it has drawn what the damage reported.
//   perf_xpresent X Y
// The latency frames carry their number in the grey of a band at the top, which every player
// shows at the top of a 1920x1080 screen whatever its scaling (latency.py pairs the lines with
// perf_head's stamps). Runs until killed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {
long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int greyAt(Display* display, Window root, int x, int y) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return -1;
    }
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    const auto red = static_cast<int>((pixel >> 16) & 0xff);
    const auto green = static_cast<int>((pixel >> 8) & 0xff);
    const auto blue = static_cast<int>(pixel & 0xff);
    return (red + green + blue) / 3;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: perf_xpresent X Y\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "perf_xpresent: cannot open the display\n");
        return 1;
    }
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fprintf(stderr, "perf_xpresent: the X server has no DAMAGE extension\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    const Damage damage = XDamageCreate(display, root, XDamageReportNonEmpty);
    std::printf("perf_xpresent: watching\n");
    std::fflush(stdout);
    int last = -100;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != damageEvent + XDamageNotify) {
            continue;
        }
        // Emptied before the read, so that drawing after it reports again.
        XDamageSubtract(display, damage, None, None);
        const int grey = greyAt(display, root, x, y);
        const long long at = monotonicNs();
        // JPEG and each player's colour conversion move a grey by a step or so; the frames' greys
        // are four apart.
        if (grey >= 0 && std::abs(grey - last) >= 2) {
            std::printf("%lld %d\n", at, grey);
            std::fflush(stdout);
            last = grey;
        }
    }
}
