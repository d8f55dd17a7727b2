#include "headsim/options.h"

#include <functional>
#include <set>

#include "headsim/optionValues.h"

namespace {
// Sets one field from the option's value; gives what was expected when the value is bad.
using Setter = std::function<std::string(HeadOptions&, const std::string&)>;

struct OptionSpec {
    const char* name;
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
        {"link", text(&HeadOptions::link)},
        {"device", text(&HeadOptions::device)},
        {"frames", text(&HeadOptions::framesDir)},
        {"capture", text(&HeadOptions::capture)},
        {"fps", number(&HeadOptions::fps, 0, 1000)},
        {"distance", number(&HeadOptions::distance, 0, 65535)},
        {"records", number(&HeadOptions::records, 0, 100000)},
        {"count", number(&HeadOptions::count, 0, 1000000000)},
        {"ramp", [](HeadOptions& options, const std::string& value) -> std::string {
             options.ramp = ramp(value);
             return options.ramp ? "" : "expected FROM:TO:STEP, millimetres 0 to 65535, STEP at least 1";
         }},
        {"chunk", number(&HeadOptions::chunk, 1, 65536)},
        {"linger", [](HeadOptions& options, const std::string& value) -> std::string {
             auto parsed = seconds(value, 60);
             if (!parsed) return "expected seconds from 0 to 60";
             options.lingerSeconds = *parsed;
             return {};
         }},
    };
    return specs;
}

const OptionSpec* findSpec(const std::string& name) {
    for (const OptionSpec& spec : optionSpecs()) {
        if (name == spec.name) return &spec;
    }
    return nullptr;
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
}  // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions result;
    HeadOptions options;
    std::set<std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.help = true;
            return result;
        }
        if (arg == "--version") {
            result.version = true;
            return result;
        }
        if (arg.rfind("--", 0) != 0) {
            result.error = "unexpected argument '" + arg + "'";
            return result;
        }
        std::size_t equals = arg.find('=');
        std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        const OptionSpec* spec = findSpec(name);
        if (!spec) {
            result.error = "unknown option --" + name;
            return result;
        }
        if (equals == std::string::npos && i + 1 >= args.size()) {
            result.error = "--" + name + " needs a value";
            return result;
        }
        std::string value = equals == std::string::npos ? args[++i] : arg.substr(equals + 1);
        std::string error = spec->set(options, value);
        if (!error.empty()) {
            result.error = "--" + name + " '" + value + "': " + error;
            return result;
        }
        given.insert(name);
    }
    result.error = conflict(given);
    if (result.error.empty()) result.options = options;
    return result;
}
