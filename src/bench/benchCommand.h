#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/optionReader.h"

// The bench set-ups that the bench executable starts, one per subcommand.
// help and version are not set-ups: they print their text and end with status 0.
enum class BenchMode { monitor, flip, simulate, capture, help, version };

struct BenchCommand {
    BenchMode mode = BenchMode::flip;
    std::string devicePath;          // -p: monitor and capture
    std::string outputPath;          // -o: capture
    std::optional<long> frameLimit;  // -n: capture, at least 1
    bool printRaw = false;           // -r: simulate, as in main
    bool saveImages = false;         // -s: simulate, as in main
    std::string program;             // the name the bench was started under, for --help
};

std::string benchUsage();
// The options part of --help, from the option table.
std::string benchOptionHelp();
// --help, which begins with the name the program was started under.
std::string benchHelp(const std::string& program);
// The subcommands, and every option of the table as getopt reads them.
std::vector<std::string> benchSubcommands();
std::vector<CliOption> benchOptionList();
// The installed program's name and the project's version, for --version.
std::string benchVersion();

// Reads the subcommand and its options; --help (-h) or --version in its place wins over
// whatever follows. On a wrong command line writes the reason (unless the
// subcommand itself is wrong) and the usage line on standard error and gives nothing: the
// bench then ends with status 1.
std::optional<BenchCommand> parseBenchCommand(int argc, char** argv);
