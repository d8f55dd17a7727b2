// The distance trailer window over arbitrary bytes and any previous distance.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "link/trailer.h"

namespace {
void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "trailer fuzz: %s\n", what);
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    int previous = static_cast<std::int16_t>(data[0] << 8 | data[1]);
    // A short read leaves the rest of the window zero, as the receiver's cleared window does.
    TrailerWindow window{};
    std::memcpy(window.data(), data + 2, size - 2 < window.size() ? size - 2 : window.size());

    int distance = distanceFromWindow(window, previous);

    // The last record that a further record follows wins; with none, the previous distance stays.
    int expected = previous;
    for (std::size_t p = 0; p + 6 <= window.size(); ++p) {
        if (window[p] == 0xFF && window[p + 1] == 0x69 && window[p + 4] == 0xFF && window[p + 5] == 0x69) {
            expected = window[p + 2] * 256 + window[p + 3];
        }
    }
    require(distance == expected, "the distance is not that of the last followed record");
    require(distance == previous || (distance >= 0 && distance <= 0xFFFF), "the distance is out of range");
    return 0;
}
