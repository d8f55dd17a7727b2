#pragma once

#include <optional>
#include <string>

struct Settings {
    std::string serialPort;   // -p: the serial device of the head
    bool printRaw = false;    // -r: dump every frame shown in hex
    bool saveImages = false;  // -s: save every frame the worker receives
    bool osd = false;         // --osd: the overlay over the picture
    bool keepAspect = false;  // --keep-aspect: the picture keeps its aspect ratio
    bool fullscreen = false;  // --fullscreen: fullscreen from the start
    bool resizable = false;   // --resizable: the user may resize the window
};

// Reads the options with getopt_long. On a command-line error writes its messages to standard error
// and gives nothing: the program then ends with status 1.
std::optional<Settings> parseCommandLine(int argc, char** argv);

// Writes the accepted settings on standard output, one line each.
void echoSettings(const Settings& settings);
