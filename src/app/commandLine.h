#pragma once

#include <optional>
#include <string>

struct Settings {
    std::string serialPort;   // -p: the serial device of the head
    bool printRaw = false;    // -r: dump every frame shown in hex
    bool saveImages = false;  // -s: save every frame the worker receives
};

// Reads the options with getopt. On a command-line error writes its messages to standard error
// and gives nothing: the program then ends with status 1.
std::optional<Settings> parseCommandLine(int argc, char** argv);

// Writes the accepted settings on standard output, one line each.
void echoSettings(const Settings& settings);
