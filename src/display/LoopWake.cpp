#include "display/LoopWake.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

std::unique_ptr<LoopWake> LoopWake::forWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    UniqueFd event(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!event) {
        return nullptr;  // SDL's own wait still works, only slower
    }
    return std::make_unique<LoopWake>(std::move(event), info.info.x11.display);
}

LoopWake::LoopWake(UniqueFd event, _XDisplay* display) : event_(std::move(event)), display_(display) {}

void LoopWake::wake() const {
    const std::uint64_t one = 1;
    // Fails only when the count is at its maximum, and then the loop has a wake waiting anyway.
    [[maybe_unused]] ssize_t written = ::write(event_.get(), &one, sizeof one);
}

LoopWake::Ended LoopWake::wait(int stopFd, int milliseconds) const {
    // The window's requests are to reach the server before the loop sleeps on its answers.
    XFlush(display_);
    // A reply read in the pass (the present waits for the server) takes the events that came
    // before it into Xlib's queue, where the descriptor no longer shows them.
    const bool queued = XEventsQueued(display_, QueuedAlready) > 0;
    pollfd fds[] = {{event_.get(), POLLIN, 0}, {stopFd, POLLIN, 0}, {ConnectionNumber(display_), POLLIN, 0}};
    const int ready = ::poll(fds, 3, queued ? 0 : milliseconds);  // poll skips a stopFd of -1
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
        std::uint64_t wakes = 0;
        [[maybe_unused]] ssize_t read = ::read(event_.get(), &wakes, sizeof wakes);
        return Ended::woken;
    }
    if (ready > 0 && fds[1].revents != 0) {
        return Ended::stopped;
    }
    return queued || (ready > 0 && fds[2].revents != 0) ? Ended::windowEvents : Ended::timedOut;
}
