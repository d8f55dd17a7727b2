// The option reader and the number parser, without a program around them.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "cli/numbers.h"
#include "cli/optionReader.h"

namespace {
// Tests refer to these rows by index: row 0 has only a short form, row 1 only a long one, row 2
// has both and takes no value.
const std::vector<CliOption> table = {
    {'p', nullptr, "PATH"},
    {'\0', "fps", "N"},
    {'r', "raw", nullptr},
};

struct Reading {
    CliOutcome outcome;
    std::vector<std::string> taken;  // "row=value" in the order taken
};

// The default refusedRow, 99, lies past the table's three rows, so no option is refused unless a
// test names its row.
Reading read(std::vector<std::string> args, CliReading how = {}, std::size_t refusedRow = 99) {
    // Goes in before the pointers are collected, since inserting moves the strings and would leave
    // earlier pointers dangling.
    args.insert(args.begin(), "program");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    // Ends the array as main's argv ends; argc comes from args, so it doesn't count this null.
    argv.push_back(nullptr);
    Reading reading;
    reading.outcome = readOptions(
        static_cast<int>(args.size()), argv.data(), table, how, [&](std::size_t row, const char* value) {
            // A null value is written as "-", which keeps it apart from an empty one: "2=-"
            // against "1=". The entry is added before the answer is given, so a refused option is
            // in the list too.
            reading.taken.push_back(std::to_string(row) + "=" + (value ? value : "-"));
            return row != refusedRow;
        });
    return reading;
}
}  // namespace

TEST(WholeNumber, OnlyTheWholeTextInRange) {
    struct Case {
        const char* text;
        long lowest, highest;
        std::optional<long> expected;
    };
    // Twenty nines overflow a 64-bit long and must give nothing, not a value clamped to LONG_MAX,
    // which the range would let through. The last row is LONG_MAX itself where long has 64 bits.
    const Case cases[] = {
        {"0", 0, 10, 0},
        {"10", 0, 10, 10},
        {"11", 0, 10, std::nullopt},
        {"-1", 0, 10, std::nullopt},
        {"-5", -10, 10, -5},
        {"", 0, 10, std::nullopt},
        {" 5", 0, 10, std::nullopt},
        {"+5", 0, 10, std::nullopt},
        {"5x", 0, 10, std::nullopt},
        {"0x10", 0, 100, std::nullopt},
        {"99999999999999999999", 0, LONG_MAX, std::nullopt},
        {"9223372036854775807", 1, LONG_MAX, LONG_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wholeNumber(c.text, c.lowest, c.highest), c.expected);
    }
}

TEST(OptionReader, TakesEveryOptionInOrderWithItsValue) {
    // Values come as the next argument, behind "=" or joined to the short letter. The empty
    // argument after the second "--fps" is its value, hence "1=".
    Reading reading = read({"-p", "/dev/x", "--fps=3", "-r", "--fps", "", "-p/y", "--raw"});
    EXPECT_EQ(reading.outcome.fault, CliFault::none);
    EXPECT_EQ(reading.taken, (std::vector<std::string>{"0=/dev/x", "1=3", "2=-", "1=", "0=/y", "2=-"}));
    EXPECT_EQ(read({"-r"}).taken, std::vector<std::string>{"2=-"}) << "every reading starts over";
}

TEST(OptionReader, NamesTheArgumentAtFault) {
    struct Case {
        std::vector<std::string> args;
        CliFault fault;
        std::string argument;
    };
    // The argument reported for an unknown long option stops before the "=": "--speed=3" gives
    // "--speed".
    const Case cases[] = {
        {{"--speed=3"}, CliFault::unknownOption, "--speed"},
        {{"-r", "-x"}, CliFault::unknownOption, "-x"},
        {{"--fps"}, CliFault::missingValue, "--fps"},
        {{"-r", "-p"}, CliFault::missingValue, "-p"},
        {{"-r", "extra", "-p", "/x"}, CliFault::unexpectedArgument, "extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        Reading reading = read(c.args);
        EXPECT_EQ(reading.outcome.fault, c.fault);
        EXPECT_EQ(reading.outcome.argument, c.argument);
    }
}

TEST(OptionReader, OperandsMayBeLeftAloneAndATakeMayEndTheReading) {
    Reading allowed = read({"extra", "-p", "/x"}, {false, false});
    EXPECT_EQ(allowed.outcome.fault, CliFault::none);
    EXPECT_EQ(allowed.taken, std::vector<std::string>{"0=/x"});

    // Row 2 is "-r". Its refusal has to end the reading before "--bogus", which would otherwise
    // change the fault to unknownOption.
    Reading refused = read({"-p", "/x", "-r", "--bogus"}, {}, 2);
    EXPECT_EQ(refused.outcome.fault, CliFault::refused);
    EXPECT_EQ(refused.taken, (std::vector<std::string>{"0=/x", "2=-"})) << "nothing after it is read";
}
