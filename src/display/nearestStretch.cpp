#include "display/nearestStretch.h"

#include <cstring>
#include <vector>

namespace {
// The source column or row of each target one, as SDL's stretch computes it.
std::vector<int> sourceIndices(int fromSize, int toSize) {
    std::vector<int> indices(static_cast<std::size_t>(toSize));
    const std::uint32_t step =
        (static_cast<std::uint32_t>(fromSize) << 16) / static_cast<std::uint32_t>(toSize);
    std::uint32_t position = step / 2;
    for (int& index : indices) {
        index = static_cast<int>(position >> 16);
        position += step;
    }
    return indices;
}

// The whole number k when column x of the target is column x / k of the source, else 0.
int wholeFactor(const std::vector<int>& columns, int fromWidth) {
    const int toWidth = static_cast<int>(columns.size());
    if (fromWidth <= 0 || toWidth % fromWidth != 0) {
        return 0;
    }
    const int factor = toWidth / fromWidth;
    for (int x = 0; x < toWidth; ++x) {
        if (columns[static_cast<std::size_t>(x)] != x / factor) {
            return 0;
        }
    }
    return factor;
}

void widenRow(const std::uint32_t* from, std::uint32_t* to, int fromWidth, int factor) {
    for (int x = 0; x < fromWidth; ++x) {
        const std::uint32_t pixel = from[x];
        for (int k = 0; k < factor; ++k) {
            *to++ = pixel;
        }
    }
}

void sampleRow(const std::uint32_t* from, std::uint32_t* to, const std::vector<int>& columns) {
    for (int column : columns) {
        *to++ = from[column];
    }
}
}  // namespace

void stretchNearest(const PixelRows& from, const PixelRows& to) {
    if (from.width <= 0 || from.height <= 0 || to.width <= 0 || to.height <= 0) {
        return;
    }
    const std::vector<int> columns = sourceIndices(from.width, to.width);
    const std::vector<int> rows = sourceIndices(from.height, to.height);
    const int factor = wholeFactor(columns, from.width);
    const std::size_t rowBytes = static_cast<std::size_t>(to.width) * sizeof(std::uint32_t);
    int previous = -1;
    for (int y = 0; y < to.height; ++y) {
        std::uint8_t* target = to.first + static_cast<std::ptrdiff_t>(y) * to.pitch;
        const int source = rows[static_cast<std::size_t>(y)];
        if (source == previous) {
            std::memcpy(target, target - to.pitch, rowBytes);
            continue;
        }
        previous = source;
        const auto* sourceRow = reinterpret_cast<const std::uint32_t*>(
            from.first + static_cast<std::ptrdiff_t>(source) * from.pitch);
        auto* targetRow = reinterpret_cast<std::uint32_t*>(target);
        if (factor > 0) {
            widenRow(sourceRow, targetRow, from.width, factor);
        } else {
            sampleRow(sourceRow, targetRow, columns);
        }
    }
}
