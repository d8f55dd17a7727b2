/*
 * Reads a text as a decimal number within given bounds.
 */
#include "cli/numbers.h"

#include <charconv>

std::optional<long> wholeNumber(const std::string& text, long lowest, long highest) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars accepts "12x" and stops at the 'x', so the end is checked too; overflow arrives
    // as an error.
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}
