#include "frames/markers.h"

PairMatch findPair(const unsigned char* bytes, std::size_t length, unsigned char first, unsigned char second,
                   int& pending) {
    if (length == 0) {
        return {-1, false};
    }
    if (pending == 1) {
        pending = 0;
        if (bytes[0] == second) {
            return {0, true};
        }
    }
    for (std::size_t i = 0; i + 1 < length; ++i) {
        if (bytes[i] == first && bytes[i + 1] == second) {
            return {static_cast<int>(i), false};
        }
    }
    if (bytes[length - 1] == first) {
        pending = 1;
    }
    return {-1, false};
}
