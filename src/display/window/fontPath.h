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

// Reads the font file whole, never waiting: a FIFO or a device where a font should be would
// block an open or a read, deaf to every signal, so only a regular file is read. Empty when it
// was read; otherwise why not, in a few words.
std::string readFontFile(const std::string& path, std::vector<unsigned char>& bytes);
