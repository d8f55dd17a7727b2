#include "station/ServiceNotifier.h"

#include <systemd/sd-daemon.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {
std::string statusLine(LinkState state) { return std::string("STATUS=Link: ") + linkStateName(state); }
}  // namespace

ServiceNotifier::ServiceNotifier() {
    const char* socket = std::getenv("NOTIFY_SOCKET");
    active_ = socket != nullptr && *socket != '\0';
    std::uint64_t microseconds = 0;
    // Only the process the manager watches pings: WATCHDOG_PID names it.
    if (active_ && sd_watchdog_enabled(0, &microseconds) > 0) {
        // Twice within each period, as the manager asks, so that one late ping is no restart.
        aliveInterval_ = std::chrono::milliseconds(std::max<std::uint64_t>(microseconds / 2000, 1));
    }
}

void ServiceNotifier::ready(LinkState state) const {
    if (active_) send("READY=1\n" + statusLine(state));
}

void ServiceNotifier::status(LinkState state) const {
    if (active_) send(statusLine(state));
}

void ServiceNotifier::alive() {
    if (aliveInterval_.count() == 0) return;
    auto now = std::chrono::steady_clock::now();
    // Called at least every aliveInterval, at most a quarter period late: a ping sent once half
    // of that has passed keeps the gap between two pings under three quarters of the period.
    if (now - lastAlive_ < aliveInterval_ / 2) return;
    lastAlive_ = now;
    send("WATCHDOG=1");
}

void ServiceNotifier::stopping() const {
    if (active_) send("STOPPING=1");
}

// A manager that does not take the message cannot be helped by the viewer: reception goes on,
// and a watchdog that misses its pings restarts the service, which is what it is there for.
// Told once, not at every ping.
void ServiceNotifier::send(const std::string& state) const {
    int result = sd_notify(0, state.c_str());
    if (result < 0 && !failureTold_.exchange(true)) {
        std::cerr << "Failed to notify the service manager: " << std::strerror(-result) << std::endl;
    }
}
