#pragma once

#include <optional>
#include <string>
#include <string_view>

// The name a saved frame gets in the output folder: image number and distance, as in
// 12_250_mm.jpg. Both are plain decimal numbers, so the name never holds a directory part.
std::string imageFileName(int imageCount, int distance);

// The image number N of a name of the form N_*_mm.jpg, such as a frame an earlier run saved;
// nothing for any other name, or when N does not fit an int.
std::optional<int> imageNumberOf(std::string_view name);
