/*
 * Turns option text into a number of seconds or a ramp, giving nothing for bad text.
 */
#include "headsim/optionValues.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "cli/numbers.h"

std::optional<double> seconds(const std::string& text, double highest) {
    // strtod alone would also take signs, exponents, leading blanks, inf and nan; this test keeps
    // them out.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    char* stop = nullptr;
    double value = std::strtod(text.c_str(), &stop);
    // "1.2.3" stops at ".3" and is refused here.
    if (*stop != '\0' || !std::isfinite(value) || value > highest) return std::nullopt;
    return value;
}

std::optional<Ramp> ramp(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        std::size_t colon = text.find(':', begin);
        // The last part has no colon behind it: substr cuts the huge length at the end of the
        // text.
        parts.push_back(text.substr(begin, colon - begin));
        if (colon == std::string::npos) break;
        begin = colon + 1;
    }
    if (parts.size() != 3) return std::nullopt;
    auto from = wholeNumber(parts[0], 0, 65535);
    auto to = wholeNumber(parts[1], 0, 65535);
    auto step = wholeNumber(parts[2], 1, 65535);
    if (!from || !to || !step) return std::nullopt;
    return Ramp{static_cast<int>(*from), static_cast<int>(*to), static_cast<int>(*step)};
}
