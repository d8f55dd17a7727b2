// The simulated head's command line, read without running anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "headsim/options.h"

namespace {
using Args = std::vector<std::string>;
}

// The streaming tests rely on these values when they leave options out: distance 250 and 20
// records are what they expect in a trailer. No ramp and no paths means the built-in frames at a
// fixed distance.
TEST(headsimOptions, DefaultsAreThoseOfTheBenchHead) {
    ParsedOptions parsed = parseOptions({});
    ASSERT_TRUE(parsed.options) << parsed.error;
    const HeadOptions& options = *parsed.options;
    EXPECT_EQ(options.fps, 30);
    EXPECT_EQ(options.distance, 250);
    EXPECT_FALSE(options.ramp);
    EXPECT_EQ(options.records, 20);
    EXPECT_EQ(options.chunk, 64u);
    EXPECT_EQ(options.count, 0);
    EXPECT_EQ(options.lingerSeconds, 1.0);
    EXPECT_TRUE(options.device.empty() && options.link.empty() && options.framesDir.empty() &&
                options.capture.empty());
}

TEST(headsimOptions, ValuesAreTaken) {
    struct Case {
        const char* name;
        Args args;
        // A plain function pointer is enough because the lambdas capture nothing; each one judges
        // only the options handed to it.
        bool (*holds)(const HeadOptions&);
    };
    // Both spellings, "--fps 12" and "--fps=0", are taken, and a repeated option replaces its
    // earlier value. A ramp may fall: 900:100:50 keeps 900 as its start and 100 as its end, with
    // the step still written as a positive number. Zero is a valid fps and a valid number of
    // records, while 1 is the smallest chunk.
    const Case cases[] = {
        {"separate value", {"--fps", "12"}, [](const HeadOptions& o) { return o.fps == 12; }},
        {"joined value", {"--fps=0"}, [](const HeadOptions& o) { return o.fps == 0; }},
        {"the last one wins",
         {"--distance", "1", "--distance", "65535"},
         [](const HeadOptions& o) { return o.distance == 65535; }},
        {"ramp",
         {"--ramp", "100:300:7"},
         [](const HeadOptions& o) {
             return o.ramp && o.ramp->from == 100 && o.ramp->to == 300 && o.ramp->step == 7;
         }},
        {"falling ramp",
         {"--ramp=900:100:50"},
         [](const HeadOptions& o) { return o.ramp && o.ramp->from == 900 && o.ramp->to == 100; }},
        {"records, chunk, count",
         {"--records", "0", "--chunk", "1", "--count", "5"},
         [](const HeadOptions& o) { return o.records == 0 && o.chunk == 1 && o.count == 5; }},
        {"linger in fractions",
         {"--linger", "0.25"},
         [](const HeadOptions& o) { return o.lingerSeconds == 0.25; }},
        {"paths",
         {"--link", "/tmp/head", "--frames", "dir"},
         [](const HeadOptions& o) { return o.link == "/tmp/head" && o.framesDir == "dir"; }},
        {"device and capture",
         {"--device", "/dev/ttyUSB0", "--capture", "c.bin", "--chunk", "512"},
         [](const HeadOptions& o) {
             return o.device == "/dev/ttyUSB0" && o.capture == "c.bin" && o.chunk == 512;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedOptions parsed = parseOptions(c.args);
        // Stops the test when parsing failed, so the dereference below is never made on an empty
        // optional.
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_TRUE(c.holds(*parsed.options));
        EXPECT_FALSE(parsed.help);
    }
}

// In the last list "--fps 3" has already been taken when --help comes, and --bogus behind it is
// not reported. No options are handed back even so, which means a caller has to look at help
// before it treats missing options as a failure.
TEST(headsimOptions, HelpWinsOverWhatFollows) {
    for (const Args& args : {Args{"--help"}, Args{"-h"}, Args{"--fps", "3", "--help", "--bogus"}}) {
        SCOPED_TRACE(args.back());
        ParsedOptions parsed = parseOptions(args);
        EXPECT_TRUE(parsed.help);
        EXPECT_FALSE(parsed.options);
    }
}

// The error is the bare sentence, without program name or newline; the program puts "headsim: " in
// front and the usage behind.
TEST(headsimOptions, ProblemsAreNamedInOneLine) {
    struct Case {
        Args args;
        std::string error;
    };
    // The limits are tried one step outside: 1001 for fps, 65536 for the distance, 0 for the
    // chunk. A number has to fill the whole value, so "12x" is refused and not read as 12, and a
    // ramp needs exactly three parts. A value may begin with a dash: "--linger -1" is a bad value,
    // not a missing one. For two options that exclude each other the message has a fixed order,
    // whatever the command line's: "--count 3 --capture c" is reported as "--capture and --count".
    const Case cases[] = {
        {{"--fps", "abc"}, "--fps 'abc': expected a whole number from 0 to 1000"},
        {{"--fps", "1001"}, "--fps '1001': expected a whole number from 0 to 1000"},
        {{"--fps=-1"}, "--fps '-1': expected a whole number from 0 to 1000"},
        {{"--fps", "12x"}, "--fps '12x': expected a whole number from 0 to 1000"},
        {{"--distance", "65536"}, "--distance '65536': expected a whole number from 0 to 65535"},
        {{"--chunk", "0"}, "--chunk '0': expected a whole number from 1 to 65536"},
        {{"--count", ""}, "--count '': expected a whole number from 0 to 1000000000"},
        {{"--ramp", "1:2"}, "--ramp '1:2': expected FROM:TO:STEP, millimetres 0 to 65535, STEP at least 1"},
        {{"--ramp", "1:2:0"},
         "--ramp '1:2:0': expected FROM:TO:STEP, millimetres 0 to 65535, STEP at least 1"},
        {{"--ramp", "1:2:3:4"},
         "--ramp '1:2:3:4': expected FROM:TO:STEP, millimetres 0 to 65535, STEP at least 1"},
        {{"--linger", "-1"}, "--linger '-1': expected seconds from 0 to 60"},
        {{"--linger", "1e3"}, "--linger '1e3': expected seconds from 0 to 60"},
        {{"--link", ""}, "--link '': expected a path"},
        {{"--fps"}, "--fps needs a value"},
        {{"--speed", "3"}, "unknown option --speed"},
        {{"-p", "/dev/ttyACM0"}, "unexpected argument '-p'"},
        {{"--link", "a", "--device", "b"}, "--link and --device cannot go together"},
        {{"--frames", "d", "--capture", "c"}, "--frames and --capture cannot go together"},
        {{"--distance", "5", "--ramp", "1:2:1"}, "--distance and --ramp cannot go together"},
        {{"--capture", "c", "--records", "3"}, "--capture and --records cannot go together"},
        {{"--count", "3", "--capture", "c"}, "--capture and --count cannot go together"},
        {{"--capture", "c", "--fps", "3"}, "--capture and --fps cannot go together"},
        {{"--replay", "r.mkv", "--frames", "d"}, "--replay and --frames cannot go together"},
        {{"--capture", "c", "--replay", "r.mkv"}, "--replay and --capture cannot go together"},
        {{"--replay", "r.mkv", "--ramp", "1:2:1"}, "--replay and --ramp cannot go together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ParsedOptions parsed = parseOptions(c.args);
        // A failed parse hands back no half-filled options, and help stays false so that a problem
        // is not taken for a request for help.
        EXPECT_FALSE(parsed.options);
        EXPECT_FALSE(parsed.help);
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(headsimOptions, HelpExplainsHowManyRecordsCarryADistance) {
    // The name passed in is the one the usage line shows.
    std::string help = helpText("headsim");
    EXPECT_TRUE(help.starts_with("Usage: headsim [OPTION]...\n")) << help;
    // The example in the help rests on 4 bytes to a record; it has to change if the trailer's
    // layout does.
    EXPECT_NE(help.find("so 2 records (8 bytes)"), std::string::npos);
    // Listed by hand, so a new option is checked only once it is added here.
    for (const char* option : {"--link", "--device", "--frames", "--capture", "--fps", "--distance", "--ramp",
                               "--records", "--chunk", "--count", "--linger", "--help"}) {
        SCOPED_TRACE(option);
        // The spaces on both sides ask for the option as a word of its own: "--ramp," or "--fps=N"
        // in running text would not count.
        EXPECT_NE(help.find(std::string(" ") + option + " "), std::string::npos);
    }
}
