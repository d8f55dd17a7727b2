#include "headsim/options.h"

#include <functional>
#include <set>

#include "cli/numbers.h"
#include "cli/optionReader.h"
#include "headsim/optionValues.h"

namespace {
// Sets one field from the option's value; gives what was expected when the value is bad.
using Setter = std::function<std::string(HeadOptions&, const std::string&)>;

// One option: getopt_long reads it by shortName, longName and valueName. The help text lists
// the same options in its own sections.
struct OptionSpec {
    char shortName;
    const char* longName;
    const char* valueName;  // nullptr for --help and --version, which take none
    Setter set;
};

template <typename Field>
Setter number(Field HeadOptions::*field, long lowest, long highest) {
    return [=](HeadOptions& options, const std::string& value) -> std::string {
        auto parsed = wholeNumber(value, lowest, highest);
        if (!parsed) {
            return "expected a whole number from " + std::to_string(lowest) + " to " +
                   std::to_string(highest);
        }
        options.*field = static_cast<Field>(*parsed);
        return {};
    };
}

Setter text(std::string HeadOptions::*field) {
    return [=](HeadOptions& options, const std::string& value) -> std::string {
        if (value.empty()) return "expected a path";
        options.*field = value;
        return {};
    };
}

const std::vector<OptionSpec>& optionSpecs() {
    static const std::vector<OptionSpec> specs = {
        {'\0', "link", "PATH", text(&HeadOptions::link)},
        {'\0', "device", "PATH", text(&HeadOptions::device)},
        {'\0', "frames", "DIR", text(&HeadOptions::framesDir)},
        {'\0', "capture", "FILE", text(&HeadOptions::capture)},
        {'\0', "fps", "N", number(&HeadOptions::fps, 0, 1000)},
        {'\0', "distance", "MM", number(&HeadOptions::distance, 0, 65535)},
        {'\0', "records", "N", number(&HeadOptions::records, 0, 100000)},
        {'\0', "count", "N", number(&HeadOptions::count, 0, 1000000000)},
        {'\0', "ramp", "FROM:TO:STEP", [](HeadOptions& options, const std::string& value) -> std::string {
             options.ramp = ramp(value);
             return options.ramp ? "" : "expected FROM:TO:STEP, millimetres 0 to 65535, STEP at least 1";
         }},
        {'\0', "chunk", "BYTES", number(&HeadOptions::chunk, 1, 65536)},
        {'\0', "linger", "SECONDS", [](HeadOptions& options, const std::string& value) -> std::string {
             auto parsed = seconds(value, 60);
             if (!parsed) return "expected seconds from 0 to 60";
             options.lingerSeconds = *parsed;
             return {};
         }},
        {'h', "help", nullptr, nullptr},
        {'\0', "version", nullptr, nullptr},
    };
    return specs;
}

// Options that cannot go together; the first pair found is named.
std::string conflict(const std::set<std::string>& given) {
    const std::pair<const char*, const char*> pairs[] = {
        {"link", "device"},    {"frames", "capture"}, {"distance", "ramp"},
        {"capture", "fps"},    {"capture", "count"},  {"capture", "distance"},
        {"capture", "ramp"},   {"capture", "records"},
    };
    for (auto [first, second] : pairs) {
        if (given.count(first) && given.count(second)) {
            return std::string("--") + first + " and --" + second + " cannot go together";
        }
    }
    return {};
}

// The options as headsim words their faults, in one line.
std::string faultText(const CliOutcome& outcome) {
    switch (outcome.fault) {
    case CliFault::unknownOption:
        if (outcome.argument.rfind("--", 0) != 0) return "unexpected argument '" + outcome.argument + "'";
        return "unknown option " + outcome.argument;
    case CliFault::missingValue:
        return outcome.argument + " needs a value";
    case CliFault::unexpectedArgument:
        return "unexpected argument '" + outcome.argument + "'";
    default:
        return {};
    }
}
}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions result;
    HeadOptions options;
    std::set<std::string> given;
    // getopt_long takes a program name first and may not change the arguments it is given.
    std::vector<std::string> words{"headsim"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::vector<OptionSpec>& specs = optionSpecs();
    auto take = [&](std::size_t index, const char* value) {
        const OptionSpec& spec = specs[index];
        std::string name = spec.longName;
        if (name == "help" || name == "version") {
            (name == "help" ? result.help : result.version) = true;
            return false;
        }
        std::string error = spec.set(options, value);
        if (!error.empty()) {
            result.error = "--" + name + " '" + value + "': " + error;
            return false;
        }
        given.insert(name);
        return true;
    };
    CliOutcome outcome = readOptions(static_cast<int>(words.size()), argv.data(), cliOptions(specs), {}, take);
    if (outcome.fault == CliFault::refused) return result;
    result.error = faultText(outcome);
    if (result.error.empty()) result.error = conflict(given);
    if (result.error.empty()) result.options = options;
    return result;
}
