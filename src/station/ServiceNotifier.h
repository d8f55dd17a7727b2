#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "link/linkState.h"

// Tells the service manager how the viewer is doing, when it runs as a notify service: that it
// is ready once the head is open and configured, the link's state on every change, and, from
// the receiving side, that reception is alive, so that a viewer whose reception hangs is
// restarted by the watchdog. Outside such a service (no NOTIFY_SOCKET) it sends nothing.
class ServiceNotifier {
public:
    // Reads the manager's settings from the environment: the socket and the watchdog's interval.
    ServiceNotifier();

    // Whether anything is sent at all.
    bool active() const { return active_; }
    // How often alive() must be called at least, half the watchdog's period, so that the
    // watchdog never fires on a live viewer; zero without a watchdog.
    std::chrono::milliseconds aliveInterval() const { return aliveInterval_; }

    // Main thread, once: the device is open and configured.
    void ready(LinkState state) const;
    // Whichever thread the link's state changes on (start-up on main, then the receiving
    // thread; never both at once).
    void status(LinkState state) const;
    // Receiving thread only: reception is alive. Sends at most one keep-alive per aliveInterval.
    void alive();
    // Main thread, once the stop has been requested.
    void stopping() const;

private:
    void send(const std::string& state) const;

    bool active_ = false;
    std::chrono::milliseconds aliveInterval_{0};
    // When the last keep-alive went; receiving thread only.
    std::chrono::steady_clock::time_point lastAlive_{};
    // A message the manager refused has been told. Set by whichever thread sent it first.
    mutable std::atomic<bool> failureTold_{false};
};
