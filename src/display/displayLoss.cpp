#include "display/displayLoss.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "os/StopSignal.h"

namespace {
// Set once before the window's first event is pumped; read by the handlers on whichever thread
// Xlib calls them.
std::atomic<const StopSignal*> stopOnLoss{nullptr};
std::atomic<bool> lost{false};

int reportLoss(Display*) {
    // One line, written the way that needs no lock: the thread may hold any of them.
    const char line[] = "Lost the connection to the X server; ending the run\n";
    [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, line, std::strlen(line));
    return 0;
}

// Called in place of Xlib's exit(1). Returning leaves the display marked broken, and every
// later call on it gives up without I/O.
void endRunInstead(Display*, void*) {
    if (!lost.exchange(true)) {
        if (const StopSignal* stop = stopOnLoss.load()) {
            stop->request();
        }
    }
}
}  // namespace

void stopOnDisplayLoss(SDL_Window* window, const StopSignal& stop) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    stopOnLoss = &stop;
    XSetIOErrorHandler(reportLoss);
    XSetIOErrorExitHandler(info.info.x11.display, endRunInstead, nullptr);
}

bool displayLost() { return lost.load(); }
