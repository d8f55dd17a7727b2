#include "os/pause.h"

#include <cerrno>
#include <ctime>

void pauseNanoseconds(long nanoseconds) {
    timespec interval{nanoseconds / 1000000000L, nanoseconds % 1000000000L};
    // The same record serves as request and remainder, so each retry sleeps what is left.
    while (nanosleep(&interval, &interval) == -1 && errno == EINTR) {}
}
