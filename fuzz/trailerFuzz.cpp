// The distance trailer window over arbitrary bytes and any previous distance, and the filling of
// the window from the bytes behind a frame, cut into arbitrary reads.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/trailer.h"

namespace {
void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "trailer fuzz: %s\n", what);
        std::abort();
    }
}
// The window holds the first bytes behind the frame: up to 12, up to the next start marker, and
// without a last FF that could begin a record, which goes with the bytes it does not use into the
// next frame's search. The two bytes after FF 69 are a distance, so no marker begins in them.
// Together the window and the rest are every byte it was given. `cut` chooses the sizes of the
// reads, which must not matter.
void checkCollector(const std::uint8_t* bytes, std::size_t size, unsigned cut) {
    TrailerCollector collector;
    std::vector<unsigned char> next;
    std::size_t at = 0;
    unsigned sizes = cut | 1;
    while (at < size) {
        std::size_t piece = std::min<std::size_t>(1 + sizes % 13, size - at);
        sizes = sizes * 1103515245u + 12345u;
        std::size_t used = collector.take(bytes + at, piece);
        require(used <= piece, "the window used more than it was given");
        next.insert(next.end(), bytes + at + used, bytes + at + piece);
        at += piece;
    }
    collector.end();
    std::size_t held = trailerWindowSize - collector.missing();
    if (collector.leadCarried()) {
        next.insert(next.begin(), 0xFF);
    }
    std::size_t expected = 0;
    bool lead = false;  // the byte before was an FF outside a record's distance
    int value = 0;      // distance bytes still to come
    for (; expected < size && expected < trailerWindowSize; ++expected) {
        unsigned char byte = bytes[expected];
        if (value > 0) {
            --value;
            lead = false;
            continue;
        }
        if (lead && byte == 0xD8) break;
        if (lead && byte == 0x69) {
            value = 2;
            lead = false;
            continue;
        }
        lead = byte == 0xFF;
    }
    if (lead) {
        --expected;
    }
    require(held == expected, "the window did not end where it should");
    require(std::equal(bytes, bytes + held, collector.window().begin()), "the window is not the first bytes");
    for (std::size_t i = held; i < trailerWindowSize; ++i) {
        require(collector.window()[i] == 0, "the window is not zero behind its bytes");
    }
    require(next.size() == size - held && std::equal(next.begin(), next.end(), bytes + held),
            "the bytes behind the window are not the rest");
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
    checkCollector(data + 2, size - 2, data[0]);
    return 0;
}
