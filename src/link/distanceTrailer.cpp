#include <unistd.h>

#include <iostream>

#include "link/Receiver.h"
#include "link/trailer.h"

// The head sends its trailer right after the frame, so the read takes the first bytes that
// follow the packet that held the end marker. A simulated frame has no trailer behind it: the
// line then shows the last value, 0.
int Receiver::getDistance() {
    distanceFresh = false;
    if (!simulatedStream) {
        TrailerWindow window{};
        if (!waitForDevice()) {
            return 1;
        }
        if (::read(fd, window.data(), window.size()) == -1) {
            // The distance line follows on the same line and shows the previous value.
            std::cout << "ERROR IN READ!!! ";
        }
        distance = distanceFromWindow(window, distance, distanceFresh);
    }
    std::cout << " Distance: " << std::dec << distance << "  mm" << std::endl;
    return 1;
}
