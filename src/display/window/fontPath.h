#pragma once

#include <optional>
#include <string>
#include <vector>

// The DejaVu font files the overlay may use, best first, where Debian's fonts-dejavu-core puts
// them.
extern const std::vector<std::string> dejaVuPaths;

// The overlay's font: the first of `fixedPaths` that can be read, else (with askFontconfig) the
// DejaVu Sans file that fontconfig knows of; nothing when neither gives one.
std::optional<std::string> findOverlayFont(const std::vector<std::string>& fixedPaths = dejaVuPaths,
                                           bool askFontconfig = true);
