#include "bench/benchCommand.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {
struct ModeName {
    const char* name;
    BenchMode mode;
    const char* options;  // for getopt
};

constexpr ModeName modes[] = {
    {"monitor", BenchMode::monitor, "p:"},
    {"flip", BenchMode::flip, ""},
    {"simulate", BenchMode::simulate, "rs"},
    {"capture", BenchMode::capture, "p:o:n:"},
};

std::optional<BenchCommand> fail(const std::string& subcommand, const std::string& reason) {
    std::cerr << "bench " << subcommand << ": " << reason << "\n" << benchUsage() << std::endl;
    return std::nullopt;
}

std::optional<long> positiveNumber(const char* text) {
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1) {
        return std::nullopt;
    }
    return value;
}

// Applies one option that getopt accepted for the mode; false (with the reason) when its
// value is wrong.
bool takeOption(BenchCommand& command, int option, const char* value, std::string& reason) {
    switch (option) {
    case 'p':
        command.devicePath = value;
        return true;
    case 'o':
        command.outputPath = value;
        return true;
    case 'n':
        command.frameLimit = positiveNumber(value);
        reason = std::string("-n needs a number of frames of at least 1, not '") + value + "'";
        return command.frameLimit.has_value();
    case 'r':
        command.printRaw = true;
        return true;
    default:
        command.saveImages = true;
        return true;
    }
}

std::string missingOption(const BenchCommand& command) {
    bool needsDevice = command.mode == BenchMode::monitor || command.mode == BenchMode::capture;
    if (needsDevice && command.devicePath.empty()) {
        return "-p PATH is required";
    }
    if (command.mode == BenchMode::capture && command.outputPath.empty()) {
        return "-o FILE is required";
    }
    return {};
}
}  // namespace

std::string benchUsage() {
    return "Usage: bench monitor -p PATH | bench flip | bench simulate [-r] [-s]"
           " | bench capture -p PATH -o FILE [-n FRAMES]";
}

std::optional<BenchCommand> parseBenchCommand(int argc, char** argv) {
    BenchCommand command;
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        command.mode = BenchMode::help;
        return command;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        command.mode = BenchMode::version;
        return command;
    }
    const ModeName* chosen = nullptr;
    for (const ModeName& mode : modes) {
        if (argc > 1 && std::strcmp(argv[1], mode.name) == 0) {
            chosen = &mode;
        }
    }
    if (chosen == nullptr) {
        std::cerr << benchUsage() << std::endl;
        return std::nullopt;
    }
    command.mode = chosen->mode;
    // getopt sees the subcommand as the program name; 0 makes it start over on every call.
    optind = 0;
    opterr = 0;
    int option;
    std::string optionString = std::string("+") + chosen->options;
    while ((option = getopt(argc - 1, argv + 1, optionString.c_str())) != -1) {
        if (option == '?') {
            bool needsValue = optopt != 0 && std::strchr(chosen->options, optopt) != nullptr;
            return fail(chosen->name, needsValue ? std::string("-") + char(optopt) + " needs a value"
                                                 : std::string("unknown option -") + char(optopt));
        }
        std::string reason;
        if (!takeOption(command, option, optarg, reason)) {
            return fail(chosen->name, reason);
        }
    }
    if (optind < argc - 1) {
        return fail(chosen->name, std::string("unexpected argument '") + argv[optind + 1] + "'");
    }
    if (std::string missing = missingOption(command); !missing.empty()) {
        return fail(chosen->name, missing);
    }
    return command;
}
