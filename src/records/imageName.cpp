/*
 * Builds a saved frame's file name from its numbers and reads the image number back out of such a
 * name.
 */
#include "records/imageName.h"

#include <charconv>

std::string imageFileName(int imageCount, int distance) {
    return std::to_string(imageCount) + "_" + std::to_string(distance) + "_mm.jpg";
}

std::optional<int> imageNumberOf(std::string_view name) {
    constexpr std::string_view suffix = "_mm.jpg";
    std::size_t digits = 0;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
    // The N, its "_", and "_mm.jpg" after it, which may not share that "_".
    if (digits == 0 || name.size() < digits + 1 + suffix.size() || name[digits] != '_' ||
        !name.ends_with(suffix)) {
        return std::nullopt;
    }
    int number = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + digits, number);
    // Digits alone can still overflow an int: 99999999999_5_mm.jpg gives an error here, so no
    // number.
    if (error != std::errc() || end != name.data() + digits) {
        return std::nullopt;
    }
    return number;
}
