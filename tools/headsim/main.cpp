// The simulated head: a stand-in for the measuring head on a pseudo-terminal or a line.
#include <exception>
#include <iostream>

#include "headsim/headSim.h"
#include "headsim/options.h"
#include "os/StopSignal.h"

int main(int argc, char** argv) {
    ParsedOptions parsed = parseOptions({argv + 1, argv + argc});
    if (parsed.help) {
        std::cout << helpText(argv[0]);
        return 0;
    }
    if (parsed.version) {
        std::cout << headsimVersion();
        return 0;
    }
    if (!parsed.options) {
        std::cerr << "headsim: " << parsed.error << "\n" << usageLine() << std::endl;
        return 1;
    }
    try {
        // SIGINT, SIGTERM and SIGHUP (the terminal it ran in was closed) ask the head to stop.
        StopSignal stop;
        stop.takeSignals();
        if (!stop.failure().empty()) {
            std::cerr << "headsim: cannot set up the stop: " << stop.failure() << std::endl;
            return 1;
        }
        return runHead(*parsed.options, std::cout, stop);
    } catch (const std::exception& error) {
        std::cerr << "headsim: " << error.what() << std::endl;
        return 1;
    }
}
