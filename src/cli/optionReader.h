#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// One option as getopt_long reads it. Each program keeps one table of its options, with their
// help beside them, and hands this much of every row to readOptions.
struct CliOption {
    char shortName;         // '\0' for an option with a long name only
    const char* longName;   // nullptr for an option with a short name only
    const char* valueName;  // nullptr when it takes no value
};

template <typename Row>
std::vector<CliOption> cliOptions(const std::vector<Row>& rows) {
    std::vector<CliOption> options;
    for (const Row& row : rows) options.push_back({row.shortName, row.longName, row.valueName});
    return options;
}

enum class CliFault {
    none,
    unknownOption,       // argument: "--name" (without its "=value") or "-x"
    missingValue,        // argument: the option as given, "--name" or "-x"
    unexpectedArgument,  // argument: the first argument that is no option
    refused,             // the program's take ended the reading (a bad value, --help)
};

struct CliOutcome {
    CliFault fault = CliFault::none;
    std::string argument;
};

// How a program reads its command line.
struct CliReading {
    // getopt writes its own diagnostic on standard error for an unknown option or a missing
    // value; otherwise the program words the fault itself from the outcome.
    bool getoptReports = false;
    // Arguments that are no option are a fault, and reading stops at the first of them. When
    // they are allowed, getopt_long moves them behind the options and they are left alone.
    bool refuseOperands = true;
};

// Takes one option: its row in the table and its value, nullptr when it takes none. Returning
// false ends the reading with CliFault::refused.
using TakeOption = std::function<bool(std::size_t row, const char* value)>;

// Reads argv[1] to argv[argc - 1] with getopt_long by the table, handing every option to take
// in the order given. A value follows its option as the next argument, or after '=' for a
// long name. Starts over on every call.
CliOutcome readOptions(int argc, char** argv, const std::vector<CliOption>& options, CliReading reading,
                       const TakeOption& take);

// The fault in one line, for a program that words it itself: "unknown option --speed",
// "-p needs a value", "unexpected argument 'extra'"; empty for none and for refused.
std::string faultText(const CliOutcome& outcome);
