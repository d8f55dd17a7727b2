/*
 * Writes a distance as subtitle text and reads it back, both with the same two constants, so a
 * change to either reaches both directions.
 */
#include "record/subtitleText.h"

#include <cctype>

namespace {
constexpr const char* unit = " mm";
constexpr const char* heldMark = " (held)";
}  // namespace

std::string distanceSubtitle(int distance, bool fresh) {
    return std::to_string(distance) + unit + (fresh ? "" : heldMark);
}

std::optional<SubtitleDistance> parseDistanceSubtitle(const std::string& text) {
    std::size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    // A trailer's distance is two bytes: never more than five digits.
    if (digits == 0 || digits > 5) return std::nullopt;
    std::string rest = text.substr(digits);
    bool fresh = rest == unit;
    // The whole rest must match: anything after the unit or the mark gives nothing.
    if (!fresh && rest != std::string(unit) + heldMark) return std::nullopt;
    // At most 99999 here, so stoi cannot overflow.
    return SubtitleDistance{std::stoi(text.substr(0, digits)), fresh};
}
