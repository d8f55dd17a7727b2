// The bench: starts one bench set-up per subcommand (monitor, flip, simulate, capture).
#include <optional>

#include "bench/benchCommand.h"
#include "bench/benchSetUps.h"

int main(int argc, char** argv) {
    std::optional<BenchCommand> command = parseBenchCommand(argc, argv);
    if (!command) {
        return 1;
    }
    return runBench(*command);
}
