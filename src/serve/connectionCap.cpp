#include "serve/connectionCap.h"

#include <algorithm>

int connectionCap(long descriptors) {
    // A handful at the least, so that a tiny limit still serves the page and a stream.
    return static_cast<int>(std::clamp(descriptors / 4, 4L, 512L));
}
