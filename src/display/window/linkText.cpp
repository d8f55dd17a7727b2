#include "display/window/linkText.h"

// Under two seconds is the head's normal pause between frames at its slowest rates.
std::string linkText(LinkState state, int silentSeconds, const std::string& problem) {
    if (state == LinkState::streaming && silentSeconds >= 2) {
        return "no frame for " + std::to_string(silentSeconds) + " s";
    }
    if (state != LinkState::streaming && !problem.empty()) {
        return std::string(linkStateName(state)) + " " + problem + "; still trying";
    }
    return linkStateName(state);
}
