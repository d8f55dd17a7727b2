#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cli/optionReader.h"

// A distance that climbs (or falls) from `from` towards `to` by `step` and starts again at
// `from` once the next value would pass `to`.
struct Ramp {
    int from = 0;
    int to = 0;
    int step = 1;
};

// What the simulated head sends and where. Defaults are those of a head on the bench.
struct HeadOptions {
    std::string device;     // --device: an existing line to write to instead of a new pty
    std::string link;       // --link: a stable symlink to the new pty's slave
    std::string framesDir;  // --frames: every *.jpg / *.jpeg of the folder, by name, cycled
    std::string capture;    // --capture: a raw capture replayed once, byte for byte
    std::string replay;     // --replay: a viewer's recording, streamed back at its own times
    int fps = 30;           // 0: as fast as the line takes the bytes
    bool fpsGiven = false;  // --fps was given: a replay keeps this pace instead of its own
    int distance = 250;     // mm, unless a ramp is given
    std::optional<Ramp> ramp;
    int records = 20;            // distance records after each frame
    int trailerDelayMs = 0;      // pause between a frame's end marker and its trailer
    std::size_t chunk = 64;      // bytes per write, a full-speed USB packet
    long count = 0;              // frames to send; 0 sends until stopped
    double lingerSeconds = 1.0;  // master kept open after the last frame was taken
};

struct ParsedOptions {
    std::optional<HeadOptions> options;  // set when the command line was good
    bool help = false;                   // --help was asked for
    bool version = false;                // --version was asked for
    std::string error;                   // one line naming the problem otherwise
};

// Reads the arguments that follow the program name. Options take their value as the next
// argument or after '=' (--fps 10, --fps=10).
ParsedOptions parseOptions(const std::vector<std::string>& args);

std::string usageLine();
// The options part of --help, from the option table.
std::string optionHelp();
// --help, which begins with the name the program was started under.
std::string helpText(const std::string& program);
// Every option of the table, as getopt_long reads them.
std::vector<CliOption> headsimOptions();
// The installed program's name and the project's version, for --version.
std::string headsimVersion();
