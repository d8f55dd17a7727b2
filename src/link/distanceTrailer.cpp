#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "link/Receiver.h"
#include "link/trailer.h"

// The head sends its trailer right after the frame, so the read takes the first bytes that
// follow the packet that held the end marker. A read returns what has arrived, which may be
// the first bytes of the trailer only: the window is filled by as many reads as it takes, so a
// trailer still on its way is not taken for one without a distance. A simulated frame has no
// trailer behind it: the line then shows the last value, 0.
int Receiver::getDistance() {
    trailerLost = false;
    distanceFresh = false;
    if (!simulatedStream) {
        TrailerWindow window{};
        std::size_t filled = 0;
        while (filled < window.size()) {
            if (!waitForDevice()) {
                return 1;
            }
            ssize_t count = ::read(fd, window.data() + filled, window.size() - filled);
            if (count > 0) {
                filled += static_cast<std::size_t>(count);
                continue;
            }
            if (count == -1 && errno == EINTR && !stopping()) {
                continue;  // a signal that is no stop does not cut the trailer short
            }
            if (count == -1 && errno == EINTR) {
                return 1;
            }
            // The head went away behind its frame, and the distance went with it: the frame is
            // not saved under another frame's distance. The next packet read reopens the device.
            trailerLost = true;
            if (count == -1) {
                // The distance line follows on the same line and shows the previous value.
                std::cout << "ERROR IN READ!!! ";
            }
            break;
        }
        distance = distanceFromWindow(window, distance, distanceFresh);
    }
    std::cout << " Distance: " << std::dec << distance << "  mm" << std::endl;
    return 1;
}
