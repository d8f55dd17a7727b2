#pragma once

// What the device link is doing, for the window's overlay and the broker.
enum class LinkState {
    waitingForDevice,  // not opened yet
    streaming,         // open and configured
    lostAndReopening,  // the head went away; opening it again
};

// The state as the overlay shows it and the broker is told it.
constexpr const char* linkStateName(LinkState state) {
    switch (state) {
        case LinkState::waitingForDevice:
            return "waiting for the device";
        case LinkState::lostAndReopening:
            return "lost, reopening";
        case LinkState::streaming:
            break;
    }
    return "streaming";
}
