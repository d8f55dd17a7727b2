#pragma once

#include <optional>
#include <string>

// The bench set-ups that the bench executable starts, one per subcommand.
enum class BenchMode { monitor, flip, simulate, capture };

struct BenchCommand {
    BenchMode mode = BenchMode::flip;
    std::string devicePath;         // -p: monitor and capture
    std::string outputPath;         // -o: capture
    std::optional<long> frameLimit; // -n: capture, at least 1
    bool printRaw = false;          // -r: simulate, as in main
    bool saveImages = false;        // -s: simulate, as in main
};

std::string benchUsage();

// Reads the subcommand and its options. On a wrong command line writes the reason (unless the
// subcommand itself is wrong) and the usage line on standard error and gives nothing: the
// bench then ends with status 1.
std::optional<BenchCommand> parseBenchCommand(int argc, char** argv);
