/*
 * Reads a command line with getopt_long from a table of options and reports the first fault as a
 * value. The table is turned into getopt's two formats, each returned code is mapped back to its
 * row, and the caller's take receives that row and the value. getopt keeps its state in globals
 * (optind, optopt, optarg), so the fault's name is worked out before any further call.
 */
#include "cli/optionReader.h"

#include <getopt.h>

namespace {
// What getopt_long returns for an option with a long name only: past every character.
constexpr int longOnlyBase = 256;

// Keeps the two kinds of code apart: a short name gives at most 255 through unsigned char, while a
// row with only a long name gives 256 plus its index, so row 6 gives 262.
int optionCode(const CliOption& row, std::size_t index) {
    return row.shortName != '\0' ? static_cast<unsigned char>(row.shortName)
                                 : longOnlyBase + static_cast<int>(index);
}

// getopt_long's short option string and long option array, from the option table.
struct GetoptTables {
    std::string shortOptions;
    std::vector<option> longOptions;
};

// With refuseOperands set and getoptReports off, the rows p, o and n, each with a value, give
// "+:p:o:n:". The '+' has to come before the ':' for getopt to heed both.
GetoptTables getoptTables(const std::vector<CliOption>& rows, CliReading reading) {
    GetoptTables tables;
    if (reading.refuseOperands) tables.shortOptions += '+';  // stop at the first operand
    if (!reading.getoptReports) tables.shortOptions += ':';  // a missing value returns ':'
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CliOption& row = rows[i];
        int hasValue = row.valueName != nullptr ? required_argument : no_argument;
        if (row.shortName != '\0') {
            tables.shortOptions += row.shortName;
            if (hasValue == required_argument) tables.shortOptions += ':';
        }
        if (row.longName != nullptr) {
            tables.longOptions.push_back({row.longName, hasValue, nullptr, optionCode(row, i)});
        }
    }
    // getopt_long finds the end of the array by this zero entry.
    tables.longOptions.push_back({nullptr, 0, nullptr, 0});
    return tables;
}

// Gives rows.size() when no row has the code, so a caller with an unknown code must check before
// indexing.
std::size_t rowOf(const std::vector<CliOption>& rows, int code) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (optionCode(rows[i], i) == code) return i;
    }
    return rows.size();
}

// The option getopt_long just stopped at, named as it was given.
std::string givenName(const std::vector<CliOption>& rows, char** argv) {
    std::string given = optind > 0 ? argv[optind - 1] : "";
    // A long option is named from its argument, cut at '=': "--speed=3" gives "--speed". A short
    // one is named from optopt, because in a group such as "-rx" the argument alone does not tell
    // which letter failed.
    if (optopt == 0 || given.rfind("--", 0) == 0) {  // a long name
        return given.substr(0, given.find('='));
    }
    std::size_t row = rowOf(rows, optopt);
    char name = row < rows.size() ? rows[row].shortName : static_cast<char>(optopt);
    return std::string("-") + name;
}
}  // namespace

CliOutcome readOptions(int argc, char** argv, const std::vector<CliOption>& options, CliReading reading,
                       const TakeOption& take) {
    GetoptTables tables = getoptTables(options, reading);
    optind = 0;  // getopt keeps its place between calls; 0 starts it over
    opterr = reading.getoptReports ? 1 : 0;
    int code;
    while ((code = getopt_long(argc, argv, tables.shortOptions.c_str(), tables.longOptions.data(),
                               nullptr)) != -1) {
        if (code == '?') return {CliFault::unknownOption, givenName(options, argv)};
        if (code == ':') return {CliFault::missingValue, givenName(options, argv)};
        if (!take(rowOf(options, code), optarg)) return {CliFault::refused, {}};
    }
    // With '+' getopt stops at the first operand and leaves optind on it.
    if (reading.refuseOperands && optind < argc) return {CliFault::unexpectedArgument, argv[optind]};
    return {};
}

std::string faultText(const CliOutcome& outcome) {
    switch (outcome.fault) {
        case CliFault::unknownOption:
            return "unknown option " + outcome.argument;
        case CliFault::missingValue:
            return outcome.argument + " needs a value";
        case CliFault::unexpectedArgument:
            return "unexpected argument '" + outcome.argument + "'";
        default:
            return {};
    }
}
