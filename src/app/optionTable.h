#pragma once

#include <string>
#include <vector>

#include "app/commandLine.h"

// What an option asks for beyond its setting: --help and --version print and end the program.
enum class OptionReply { run, help, version };

// One option of the viewer: getopt_long reads it and --help lists it by this row alone.
struct OptionRow {
    char shortName;         // '\0' for an option with a long name only
    const char* longName;   // nullptr for an option with a short name only
    const char* valueName;  // the value's name in --help; nullptr when it takes no value
    const char* text;       // what it does, for --help
    // Applies the option to the settings; `value` is nullptr when it takes none. Gives the
    // reason when the value cannot be used, empty otherwise.
    std::string (*apply)(Settings& settings, const char* value);
    OptionReply reply = OptionReply::run;
};

// One key that does something in the window, for --help.
struct KeyRow {
    const char* key;
    const char* text;
};

const std::vector<OptionRow>& optionRows();
const std::vector<KeyRow>& keyRows();

// The two usage lines of a wrong command line, each ending in a newline.
std::string usageLines();

// --help, which begins with the name the program was started under: the usage line, every
// option, every key (the section only when there are keys), exit status, files and examples;
// laid out for a terminal and for help2man.
std::string helpText(const std::string& program, const std::vector<OptionRow>& options,
                     const std::vector<KeyRow>& keys);

// --version.
std::string versionText();
