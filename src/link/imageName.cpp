/*
 * Joins both numbers unpadded, so 10_250_mm.jpg sorts before 9_250_mm.jpg as text.
 */
#include "link/imageName.h"

std::string imageFileName(int imageCount, int distance) {
    return std::to_string(imageCount) + "_" + std::to_string(distance) + "_mm.jpg";
}
