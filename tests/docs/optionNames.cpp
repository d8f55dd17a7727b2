/*
 * Turns an option table into the sorted set of its dashed names, short and long alike, then drops
 * those that do not start with the prefix.
 */
#include "optionNames.h"

std::set<std::string> optionNames(const std::vector<CliOption>& options, const std::string& prefix) {
    std::set<std::string> names;
    for (const CliOption& option : options) {
        if (option.shortName != '\0') names.insert(std::string("-") + option.shortName);
        if (option.longName != nullptr) names.insert(std::string("--") + option.longName);
    }
    std::erase_if(names, [&](const std::string& name) { return !name.starts_with(prefix); });
    return names;
}
