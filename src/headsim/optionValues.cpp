#include "headsim/optionValues.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <vector>

std::optional<long> wholeNumber(const std::string& text, long lowest, long highest) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    if (value < lowest || value > highest) return std::nullopt;
    return value;
}

std::optional<double> seconds(const std::string& text, double highest) {
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) {
        return std::nullopt;
    }
    char* stop = nullptr;
    double value = std::strtod(text.c_str(), &stop);
    if (*stop != '\0' || !std::isfinite(value) || value > highest) return std::nullopt;
    return value;
}

std::optional<Ramp> ramp(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        std::size_t colon = text.find(':', begin);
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
