// A program whose stop cannot be set up, because the system gives it no descriptor for it, ends
// at once with one line on standard error and status 1, as any other start-up failure does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Child.h"
#include "TempDir.h"
#include "expected.h"

using namespace std::chrono_literals;

TEST(StopSetUp, NoDescriptorForTheStopIsOneLineAndStatusOne) {
    TempDir dir;
    const std::string device = (dir.path() / "ttyHEAD").string();
    const std::string capture = (dir.path() / "capture.bin").string();
    const std::vector<std::vector<std::string>> programs = {
        {MAIN_BINARY, "-p", device},
        {BENCH_BINARY, "monitor", "-p", device},
        {BENCH_BINARY, "capture", "-p", device, "-o", capture},
        {BENCH_BINARY, "simulate"},
        {BENCH_BINARY, "flip"},
    };
    for (const std::vector<std::string>& program : programs) {
        SCOPED_TRACE(program[0] + " " + program[1]);
        // The stop takes the program's first three descriptors. The loader needs the first of
        // them for a moment, so the limits just above what it needs refuse the second or the
        // third.
        int refused = 0;
        for (int limit = 3; limit <= 12 && refused < 2; ++limit) {
            std::vector<std::string> args{"/bin/sh", "-c",
                                          "ulimit -n " + std::to_string(limit) + "; exec \"$@\"", "sh"};
            args.insert(args.end(), program.begin(), program.end());
            RunResult result = run(args);
            if (result.err.find("error while loading shared libraries") != std::string::npos) continue;
            SCOPED_TRACE("descriptor limit " + std::to_string(limit));
            EXPECT_EQ(result.status, 1);
            EXPECT_TRUE(result.err.starts_with("Failed to set up the stop: ")) << result.err;
            EXPECT_TRUE(result.err.ends_with(": Too many open files\n")) << result.err;
            EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
            EXPECT_EQ(result.out, "");
            ++refused;
        }
        EXPECT_EQ(refused, 2) << "the loader needed more descriptors than expected";
    }
}
