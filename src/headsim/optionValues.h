#pragma once

#include <optional>
#include <string>

#include "headsim/options.h"

// Value parsers for the command line, beside wholeNumber in cli/numbers.h: nothing when the
// text is not a value in range.
std::optional<double> seconds(const std::string& text, double highest);
std::optional<Ramp> ramp(const std::string& text);
