#pragma once

#include <optional>
#include <string>

struct Settings {
    std::string serialPort;   // -p: the serial device of the head
    bool portGiven = false;   // -p was seen, even with an empty value
    bool printRaw = false;    // -r: dump every frame shown in hex
    bool saveImages = false;  // -s: save every frame the worker receives
    // --output-dir: the folder that saved frames go to; empty for the working directory. Every
    // file the viewer saves on the user's behalf belongs there.
    std::string outputDir;
    std::string csvPath;      // --csv: one row per frame received is appended to this file
    std::string recordPath;   // --record: every frame received is recorded to this Matroska file
    bool summary = false;     // --summary: frame counts and distance range on standard error at the end
    bool osd = false;         // --osd: the overlay over the picture
    bool keepAspect = false;  // --keep-aspect: the picture keeps its aspect ratio
    bool fullscreen = false;  // --fullscreen: fullscreen from the start
    bool resizable = false;   // --resizable: the user may resize the window
    bool noWindow = false;    // --no-window: run as without a display, even when there is one
    // --serve: where the HTTP server listens, as given ("[ADDR:]PORT"); empty: no server.
    std::string serve;
    std::string serveTokenFile;  // --serve-token-file: the token the server asks for
    // --mqtt and the options beside it: every frame's record and the link's state published to
    // an MQTT broker. Checked when the run starts, not while the options are read.
    std::string mqttUrl;       // --mqtt: mqtt://HOST[:PORT]/PREFIX or mqtts://...
    std::string mqttCaFile;    // --mqtt-ca: the certificates an mqtts:// broker is checked against
    std::string mqttAuthFile;  // --mqtt-auth-file: the user name and password, never on argv
    int mqttQos = 0;           // --mqtt-qos: of the distance messages
    int mqttFrames = 0;        // --mqtt-frames: the most frames a second sent; 0 for none
};

// What the command line asks for: the settings to run with, or the status to end with at once.
struct CommandLine {
    std::optional<Settings> settings;
    // When there are no settings: 0 after --help or --version, 1 after a command-line error.
    int status = 0;
};

// Reads the options with getopt_long, by the option table. --help and --version print on
// standard output; a command-line error writes its messages to standard error.
CommandLine parseCommandLine(int argc, char** argv);

// Writes the accepted settings on standard output, one line each.
void echoSettings(const Settings& settings);
