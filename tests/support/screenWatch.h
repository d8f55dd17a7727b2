#pragma once

#include <array>
#include <chrono>
#include <vector>

#include "SdlFixture.h"

// Takes screenshots of the X server until each of the pictures has been on the screen at least
// once, in any order; false when the time runs out first. One picture: "does it come up?"; two:
// "are they shown in turn?".
bool screenHasShown(const std::vector<std::array<Rgb, 8>>& pictures,
                    std::chrono::milliseconds timeout = std::chrono::seconds(60));
