/*
 * Turns the bench's command line into a BenchCommand and supplies the usage line and the option
 * part of the help. One table holds the options, another ties each subcommand to the letters it
 * takes, and parsing draws on both, so a new option needs a row in the first, its letter in the
 * second and a case in takeOption. Parsing settles help and version first, then finds the
 * subcommand, reads its options through readOptions, and last checks that the required ones were
 * given.
 */
#include "bench/benchCommand.h"

#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

#include "cli/helpLayout.h"
#include "cli/numbers.h"
#include "cli/optionReader.h"

namespace {
// One option of the bench: getopt reads it for the subcommands whose letters name it, and
// --help lists it. -h, --help and --version count only in the subcommand's place.
struct BenchOption {
    char shortName;
    // Set only on the rows that stand in the subcommand's place. optionsOf leaves out every row
    // that has one, so a long name given to a subcommand's option would stop that option from
    // being read.
    const char* longName;
    // nullptr for an option without a value; this is also what tells getopt whether to expect one.
    const char* valueName;
    const char* text;  // for --help
};

struct ModeName {
    const char* name;
    BenchMode mode;
    const char* options;  // the letters of the options it takes
};

// The order here is the order benchSubcommands gives. The order of the letters has no effect,
// since optionsOf goes by the option table.
constexpr ModeName modes[] = {
    {"monitor", BenchMode::monitor, "p"},
    {"flip", BenchMode::flip, ""},
    {"simulate", BenchMode::simulate, "rs"},
    {"capture", BenchMode::capture, "pon"},
};

const std::vector<BenchOption>& benchOptions() {
    static const std::vector<BenchOption> options = {
        {'p', nullptr, "PATH", "the head's serial device (monitor, capture)"},
        {'o', nullptr, "FILE", "the file the capture is written to (capture)"},
        {'n', nullptr, "FRAMES",
         "end by itself where the frame after the last one wanted begins, "
         "so the last frame keeps its whole distance trailer (capture)"},
        {'r', nullptr, nullptr, "print every frame shown as a line of hex bytes (simulate)"},
        {'s', nullptr, nullptr,
         "save every frame received after the first as N_0_mm.jpg in the "
         "working directory (simulate)"},
        {'h', "help", nullptr, "this text"},
        {'\0', "version", nullptr, "the program's name and version"},
    };
    return options;
}

std::vector<BenchOption> optionsOf(const ModeName& mode) {
    std::vector<BenchOption> chosen;
    for (const BenchOption& option : benchOptions()) {
        // The longName test also guards the search: strchr finds the terminating '\0' of any
        // string, so the version row, whose shortName is '\0', would otherwise match every mode,
        // even flip with its empty list.
        bool taken = option.longName == nullptr && std::strchr(mode.options, option.shortName) != nullptr;
        if (taken) chosen.push_back(option);
    }
    return chosen;
}

// Gives the empty result, so that a caller can report and return in one statement.
std::optional<BenchCommand> fail(const std::string& subcommand, const std::string& reason) {
    std::cerr << "bench " << subcommand << ": " << reason << "\n" << benchUsage() << std::endl;
    return std::nullopt;
}

// Applies one option that getopt accepted for the mode; false (with the reason) when its
// value is wrong.
bool takeOption(BenchCommand& command, char option, const char* value, std::string& reason) {
    switch (option) {
        case 'p':
            command.devicePath = value;
            return true;
        case 'o':
            command.outputPath = value;
            return true;
        case 'n':
            // The text "0" is below the lowest value 1, so frameLimit stays empty, the result is
            // false and the reason quotes '0'. The reason is set for a good value too, but is read
            // only after a refusal.
            command.frameLimit = wholeNumber(value, 1, std::numeric_limits<long>::max());
            reason = std::string("-n needs a number of frames of at least 1, not '") + value + "'";
            return command.frameLimit.has_value();
        case 'r':
            command.printRaw = true;
            return true;
        // Reached by 's'. A letter added to the modes needs a case of its own above, or it would
        // set saveImages.
        default:
            command.saveImages = true;
            return true;
    }
}

std::string missingOption(const BenchCommand& command) {
    bool needsDevice = command.mode == BenchMode::monitor || command.mode == BenchMode::capture;
    // An empty string stands for an option not given, so -p with an empty value is reported as
    // missing too.
    if (needsDevice && command.devicePath.empty()) {
        return "-p PATH is required";
    }
    if (command.mode == BenchMode::capture && command.outputPath.empty()) {
        return "-o FILE is required";
    }
    return {};
}
}  // namespace

std::string benchOptionHelp() {
    std::string help;
    for (const BenchOption& option : benchOptions()) {
        help += helpEntry(optionLead(option.shortName, option.longName, option.valueName), option.text);
    }
    return help;
}

std::vector<std::string> benchSubcommands() {
    std::vector<std::string> names;
    for (const ModeName& mode : modes) names.emplace_back(mode.name);
    return names;
}

std::vector<CliOption> benchOptionList() { return cliOptions(benchOptions()); }

std::string benchUsage() {
    // Written by hand, not drawn from the tables: a changed subcommand or option has to be changed
    // here and in benchHelp as well.
    return "Usage: bench monitor -p PATH | bench flip | bench simulate [-r] [-s]"
           " | bench capture -p PATH -o FILE [-n FRAMES]";
}

std::optional<BenchCommand> parseBenchCommand(int argc, char** argv) {
    BenchCommand command;
    command.program = argc > 0 ? argv[0] : "bench";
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
    // A match above means argc is at least 2, so the arguments handed to readOptions hold at least
    // the subcommand.
    command.mode = chosen->mode;
    std::vector<BenchOption> options = optionsOf(*chosen);
    std::string reason;
    // The row counts within this mode's own options, not the whole table: for simulate, row 1 is
    // 's', while row 1 of the table is 'o'. cliOptions keeps the order, so the index fits both
    // lists.
    auto take = [&](std::size_t row, const char* value) {
        return takeOption(command, options[row].shortName, value, reason);
    };
    // getopt sees the subcommand as the program name.
    CliOutcome outcome = readOptions(argc - 1, argv + 1, cliOptions(options), {}, take);
    if (outcome.fault != CliFault::none) {
        // Only a refusal by takeOption has filled in the reason; the other faults are worded from
        // the outcome, as in "bench flip: unknown option -p".
        return fail(chosen->name, outcome.fault == CliFault::refused ? reason : faultText(outcome));
    }
    if (std::string missing = missingOption(command); !missing.empty()) {
        return fail(chosen->name, missing);
    }
    return command;
}
