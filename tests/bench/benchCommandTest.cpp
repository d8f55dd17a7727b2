// The bench's command line: one set-up per subcommand, a usage line with status 1 for a
// wrong one, and --help and --version with status 0.
#include <gtest/gtest.h>

#include <iostream>

#include "CapturedStream.h"
#include "Child.h"
#include "TempDir.h"
#include "bench/benchCommand.h"
#include "version.h"

namespace {
// Puts "bench" in front as the program name, so {"flip"} arrives as argc 2 with argv {"bench",
// "flip", nullptr}. The vector is taken by value because a parser of the argv kind gets writable
// char pointers, and these point into the copy.
std::optional<BenchCommand> parse(std::vector<std::string> args) {
    args.insert(args.begin(), "bench");
    std::vector<char*> argv;
    // The pointers are gathered after the insert above, since inserting can move the strings and
    // leave earlier pointers dangling.
    for (std::string& arg : args) argv.push_back(arg.data());
    // C promises that argv[argc] is null, and argument parsers may rely on it. The terminator is
    // not counted: argc comes from args, not from argv.
    argv.push_back(nullptr);
    return parseBenchCommand(static_cast<int>(args.size()), argv.data());
}

// A std::string rather than a literal, so that the cases below can append it to a message with a
// plain +.
const std::string usage =
    "Usage: bench monitor -p PATH | bench flip | bench simulate [-r] [-s] | bench capture -p PATH -o FILE "
    "[-n FRAMES]\n";
}  // namespace

TEST(BenchCommand, ReadsEachSubcommandWithItsOptions) {
    struct Case {
        std::vector<std::string> args;
        BenchCommand expected;
    };
    // Options may stand in any order and short switches may be joined: "-s -r" and "-rs" give the
    // same command, and the last case puts -o and -n before -p. An absent option leaves an empty
    // path, no frame limit or false.
    const Case cases[] = {
        {{"monitor", "-p", "/dev/ttyACM0"},
         {BenchMode::monitor, "/dev/ttyACM0", "", std::nullopt, false, false, "bench"}},
        {{"flip"}, {BenchMode::flip, "", "", std::nullopt, false, false, "bench"}},
        {{"simulate"}, {BenchMode::simulate, "", "", std::nullopt, false, false, "bench"}},
        {{"simulate", "-s", "-r"}, {BenchMode::simulate, "", "", std::nullopt, true, true, "bench"}},
        {{"simulate", "-rs"}, {BenchMode::simulate, "", "", std::nullopt, true, true, "bench"}},
        {{"capture", "-p", "/dev/ttyACM1", "-o", "s.raw"},
         {BenchMode::capture, "/dev/ttyACM1", "s.raw", std::nullopt, false, false, "bench"}},
        {{"capture", "-o", "s.raw", "-n", "12", "-p", "/x"},
         {BenchMode::capture, "/x", "s.raw", 12, false, false, "bench"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        CapturedStream err(std::cerr);
        std::optional<BenchCommand> command = parse(c.args);
        // ASSERT rather than EXPECT, because the lines below dereference the optional. The
        // captured error text tells why a command was refused.
        ASSERT_TRUE(command) << err.text();
        EXPECT_EQ(command->mode, c.expected.mode);
        EXPECT_EQ(command->devicePath, c.expected.devicePath);
        EXPECT_EQ(command->outputPath, c.expected.outputPath);
        EXPECT_EQ(command->frameLimit, c.expected.frameLimit);
        EXPECT_EQ(command->printRaw, c.expected.printRaw);
        EXPECT_EQ(command->saveImages, c.expected.saveImages);
        EXPECT_EQ(err.text(), "");
    }
}

// Starts the built program instead of calling the parser, because the exit status and the split
// between the two output streams can be seen only from outside.
TEST(BenchCommand, AWrongCommandLineEndsWithTheUsageLineAndStatusOne) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Without a known subcommand the usage line stands alone; names are case-sensitive, so
    // "Monitor" is unknown. After a known one, a message naming it comes first. The last case is
    // well-formed and fails on the file instead, so no usage line follows: the directory "no" is
    // never created, which makes opening "no/f" fail whatever the user's rights.
    const Case cases[] = {
        {{}, usage},
        {{"watch"}, usage},
        {{"-p", "/dev/ttyACM0"}, usage},
        {{"Monitor", "-p", "/x"}, usage},
        {{"monitor"}, "bench monitor: -p PATH is required\n" + usage},
        {{"monitor", "-p"}, "bench monitor: -p needs a value\n" + usage},
        {{"monitor", "-p", "/x", "-s"}, "bench monitor: unknown option -s\n" + usage},
        {{"flip", "-r"}, "bench flip: unknown option -r\n" + usage},
        {{"flip", "extra"}, "bench flip: unexpected argument 'extra'\n" + usage},
        {{"simulate", "-p", "/x"}, "bench simulate: unknown option -p\n" + usage},
        {{"capture", "-p", "/x"}, "bench capture: -o FILE is required\n" + usage},
        {{"capture", "-o", "f"}, "bench capture: -p PATH is required\n" + usage},
        {{"capture", "-p", "/x", "-o", "f", "-n", "0"},
         "bench capture: -n needs a number of frames of at least 1, not '0'\n" + usage},
        {{"capture", "-p", "/x", "-o", "f", "-n", "3x"},
         "bench capture: -n needs a number of frames of at least 1, not '3x'\n" + usage},
        {{"capture", "-p", "/x", "-o", (dir.path() / "no" / "f").string()},
         "bench capture: cannot create " + (dir.path() / "no" / "f").string() +
             ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        std::vector<std::string> args{BENCH_BINARY};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult result = run(args);
        EXPECT_EQ(result.status, 1);
        // The whole text is compared, so an additional message or a missing usage line fails the
        // case.
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
}

// Both options win over the rest of the line: "monitor" without -p and "capture" without -p and -o
// would otherwise be errors with status 1.
TEST(BenchCommand, HelpAndVersionGoToStandardOutputWithStatusZero) {
    const std::string version = std::string("profilometer-bench ") + projectVersion + "\n";
    // The first element spells out its type because the list's element type is deduced from it; a
    // bare braced list has no type to deduce from.
    for (const auto& args : {std::vector<std::string>{"--version"}, {"--version", "monitor"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        std::vector<std::string> command{BENCH_BINARY};
        command.insert(command.end(), args.begin(), args.end());
        RunResult result = run(command);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.out, version);
    }
    for (const char* option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        RunResult result = run({BENCH_BINARY, option, "capture"});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        // Help names the program by the path it was started with, unlike the one-line usage text
        // above, which has the fixed word "bench".
        EXPECT_TRUE(result.out.starts_with(std::string("Usage: ") + BENCH_BINARY + " monitor -p PATH\n"))
            << result.out;
        // The leading line break and indent make each word count only at the start of its own help
        // line. Without them "-p PATH" would already be found in the Usage line.
        for (const char* word :
             {"\n  monitor ", "\n  flip ", "\n  simulate ", "\n  capture ", "\n  -p PATH ", "\n  -o FILE ",
              "\n  -n FRAMES ", "\n  -r ", "\n  -s ", "\n      --version "}) {
            EXPECT_NE(result.out.find(word), std::string::npos) << word;
        }
    }
}
