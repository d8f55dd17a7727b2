#pragma once

#include <string>

// The name a saved frame gets in the working directory: image number and distance, as in
// 12_250_mm.jpg. Both are plain decimal numbers, so the name never holds a directory part.
std::string imageFileName(int imageCount, int distance);
