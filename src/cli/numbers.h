#pragma once

#include <optional>
#include <string>

// A whole decimal number from lowest to highest, the whole text and nothing else (no sign
// other than a leading '-', no space); nothing otherwise.
std::optional<long> wholeNumber(const std::string& text, long lowest, long highest);
