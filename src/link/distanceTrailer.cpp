#include <unistd.h>

#include <iostream>

#include "link/Receiver.h"
#include "link/trailer.h"

// The head sends its trailer right after the frame, so the read takes the first bytes that
// follow the packet that held the end marker.
int Receiver::getDistance() {
    if (simulatedStream) {
        // Nothing follows a simulated frame: the distance line shows the last value, 0.
        std::cout << " Distance: " << std::dec << distance << "  mm" << std::endl;
        return 1;
    }
    TrailerWindow window{};
    if (!waitForDevice()) {
        return 1;
    }
    if (::read(fd, window.data(), window.size()) == -1) {
        // The distance line follows on the same line and shows the previous value.
        std::cout << "ERROR IN READ!!! ";
    }
    distance = distanceFromWindow(window, distance);
    std::cout << " Distance: " << std::dec << distance << "  mm" << std::endl;
    return 1;
}
