#include "display/window/linkText.h"

// Under two seconds is the head's normal pause between frames at its slowest rates.
std::string linkText(LinkState state, int silentSeconds) {
    switch (state) {
        case LinkState::waitingForDevice:
            return "waiting for the device";
        case LinkState::lostAndReopening:
            return "lost, reopening";
        case LinkState::streaming:
            break;
    }
    if (silentSeconds >= 2) {
        return "no frame for " + std::to_string(silentSeconds) + " s";
    }
    return "streaming";
}
