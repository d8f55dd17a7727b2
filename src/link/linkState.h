#pragma once

// What the device link is doing, for the window's overlay.
enum class LinkState {
    waitingForDevice,  // not opened yet
    streaming,         // open and configured
    lostAndReopening,  // the head went away; opening it again
};
