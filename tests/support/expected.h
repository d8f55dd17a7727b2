#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Child.h"

// What the tests compare the viewer's output with.

// The environment of a viewer started without a display, as over ssh.
inline const Child::Environment withoutDisplay = {
    {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}};

// The bytes of a file, such as a saved frame; empty when it cannot be read.
std::vector<unsigned char> contentOf(const std::filesystem::path& file);

// The raw dump of a frame, as the viewer prints it with -r.
std::string dumpOf(const std::vector<unsigned char>& frame);
