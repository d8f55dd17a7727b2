#include "bench/benchCommand.h"

#include "version.h"

std::string benchHelp() {
    return benchUsage() +
           "\n"
           "\n"
           "The bench set-ups of the profilometer viewer, one per subcommand. They link the\n"
           "viewer's own core; none of them is reachable from the viewer's options.\n"
           "\n"
           "Set-ups:\n"
           "  monitor            the packet monitor: opens and configures the device, reads one\n"
           "                     64-byte packet at a time and prints \"start\" (a start marker\n"
           "                     FF D8), \"stop\" (an end marker FF D9) or \"-\" (neither, no line\n"
           "                     break), pausing 3 ms after each packet; assembles no frame\n"
           "  flip               the window, with the built-in frames t2, t1, t2, ... converted\n"
           "                     into it without pause on a thread of their own\n"
           "  simulate           the live viewer fed by the built-in simulated stream instead of\n"
           "                     a device, at about 30 frames a second, through the real frame\n"
           "                     assembly; the stream has no distance trailer, so every distance\n"
           "                     reads 0\n"
           "  capture            opens and configures the device as the viewer does and writes its\n"
           "                     byte stream, untouched, to FILE, then prints \"bench capture: B\n"
           "                     bytes, F frames written to FILE\"; a capture replays with the\n"
           "                     simulated head's --capture\n"
           "\n"
           "Options:\n" +
           benchOptionHelp() +
           "\n"
           "Ctrl-C (SIGINT) or SIGTERM ends every set-up with status 0; flip and simulate also end\n"
           "when their window is closed, and simulate runs without a window where there is no\n"
           "display. A wrong or missing subcommand or option prints the usage line on standard\n"
           "error, status 1; capture also ends with status 1 when the device or the file failed.\n";
}

std::string benchVersion() { return std::string("profilometer-bench ") + projectVersion + "\n"; }
