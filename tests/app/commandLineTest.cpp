// The command line and the start-up of the built viewer, run as a user runs it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "Child.h"
#include "Pty.h"
#include "TempDir.h"
#include "app/optionTable.h"
#include "expected.h"
#include "testStream.h"
#include "version.h"

using namespace std::chrono_literals;

namespace {
// Starts the built viewer with one command line after another and compares its exit status,
// standard output and standard error with the text a user should see. Calls that end by themselves
// go through run(), which hands back all three results. A viewer that keeps running is held as a
// Child: the test waits for a line of output, feeds frames through a Pty that plays the head, then
// sends a signal and checks the status. The constants and helpers at the top supply the program
// path and the expected texts. One test calls helpText() directly, so that it can also pass tables
// of its own.
const std::string mainBinary = MAIN_BINARY;
// Follows each complaint about a bad option. The two cases without a port expect their single line
// alone, without this text.
const std::string usage =
    "Usage: sudo ./main -p <serial_port> [-r to print raw data] [-s to save images]\n"
    "Example: sudo ./main -p /dev/ttyACM0 -r -s\n";

// Compared with the whole of standard error in the pty test, so one more line of warning from a
// normal run makes that test fail.
const std::string noWindow =
    "No window: running without a display; frames are still received, Ctrl-C ends the viewer\n";

// Takes the arguments by value, so the insertion changes a copy and the case tables stay as
// written. The path put in front is also the name the viewer prints in its complaints and its
// help, which is why the expected texts are built from mainBinary.
std::vector<std::string> withProgram(std::vector<std::string> args) {
    args.insert(args.begin(), mainBinary);
    return args;
}

// Gives the three lines of settings in the order the viewer prints them. One test compares the
// result as plain text and another uses it as the start of a regular expression, where special
// characters in the port would count as syntax; a pty path such as /dev/pts/3 has none.
std::string echo(const std::string& port, bool raw, bool save) {
    return "Serial port: " + port + "\nPrint raw data: " + (raw ? "true" : "false") +
           "\nSave images: " + (save ? "true" : "false") + "\n";
}
}  // namespace

TEST(CommandLine, Errors) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    };
    // The cases also pin which complaint wins. With "-x -q" there is no port either, yet the
    // expected text names only 'x': the first bad option ends the reading, before the missing port
    // is noticed and before 'q' is looked at.
    const Case cases[] = {
        {"no arguments", {}, "Serial port not specified\n"},
        {"only switches", {"-r", "-s"}, "Serial port not specified\n"},
        {"an unknown option after -p",
         {"-p", "/dev/ttyACM0", "-x"},
         mainBinary + ": invalid option -- 'x'\n" + usage},
        {"-p without its value", {"-p"}, mainBinary + ": option requires an argument -- 'p'\n" + usage},
        {"options after the bad one are not read",
         {"-x", "-q"},
         mainBinary + ": invalid option -- 'x'\n" + usage},
        {"an unknown long option",
         {"-p", "/dev/ttyACM0", "--colour"},
         mainBinary + ": unrecognized option '--colour'\n" + usage},
        {"a long option without its value",
         {"-p", "/dev/ttyACM0", "--csv"},
         mainBinary + ": option '--csv' requires an argument\n" + usage},
        {"an empty folder",
         {"-p", "/dev/ttyACM0", "--output-dir="},
         mainBinary + ": option '--output-dir' needs a folder\n" + usage},
        {"an empty file",
         {"--csv", "", "-p", "/dev/ttyACM0"},
         mainBinary + ": option '--csv' needs a file\n" + usage},
        {"a switch given a value",
         {"-p", "/dev/ttyACM0", "--summary=yes"},
         mainBinary + ": option '--summary' doesn't allow an argument\n" + usage},
        {"a token file with no server to ask for it",
         {"-p", "/dev/ttyACM0", "--serve-token-file", "token"},
         mainBinary + ": option '--serve-token-file' needs --serve\n" + usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult result = run(withProgram(c.args));
        EXPECT_EQ(result.status, 1);
        // The settings are echoed on standard output, so an empty one shows that the viewer gave
        // up before it accepted them.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

// What a user must see: help that was asked for names the program as it was started, without
// sudo, and the same help whichever way it was asked for; the version names the installed program.
TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    const std::string helpStart = "Usage: " + mainBinary + " -p PATH [OPTION]...\n";
    // The second call gives a port and switches before -h, so it also shows that a request for
    // help wins over starting the viewer.
    const std::vector<std::vector<std::string>> helpCalls = {{"--help"}, {"-p", "/dev/ttyACM0", "-rs", "-h"}};
    std::string firstHelp;
    for (const auto& args : helpCalls) {
        SCOPED_TRACE(::testing::PrintToString(args));
        RunResult result = run(withProgram(args));
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out.starts_with(helpStart)) << result.out;
        EXPECT_EQ(result.out.find("sudo"), std::string::npos);
        // The leading newline in each part ties it to the start of a line, so the same words
        // inside a description do not count.
        for (const char* part :
             {"\nOptions:\n  -p PATH ", "\n  -s  ", "\nExit status:\n  0  ", "\n  1  ",
              "\nFiles:\n  N_distance_mm.jpg ", "\n  snapshot_DATE_TIME.ms_distance_mm.jpg\n"}) {
            EXPECT_NE(result.out.find(part), std::string::npos) << part;
        }
        // The first pass stores its text and compares it with itself; the second pass is the one
        // that compares two calls.
        if (firstHelp.empty()) firstHelp = result.out;
        EXPECT_EQ(result.out, firstHelp);
    }
    RunResult version = run(withProgram({"--version"}));
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(version.out, std::string("profilometer-viewer ") + projectVersion + "\n");
    // The comparison above would hold for whatever text the constant has, so its form is checked
    // separately: three groups of digits with dots between them, and nothing before or after.
    EXPECT_THAT(projectVersion, ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
}

// The help lists every option of the table by itself, and the keys once there are any, laid out
// for a terminal of 80 columns and for help2man: the usage lines first, options indented.
TEST(CommandLine, HelpListsEveryRowOfTheTables) {
    std::string help = helpText("main", optionRows(), keyRows());
    EXPECT_TRUE(help.starts_with("Usage: main -p PATH [OPTION]...\n")) << help;
    // Spaces are part of what is checked. An option with only a long name is indented by six,
    // which puts it under the long name in "  -h, --help".
    for (const char* lead :
         {"\n  -p PATH  ", "\n  -r  ", "\n  -s  ", "\n      --output-dir DIR  ", "\n      --csv FILE  ",
          "\n      --summary  ", "\n      --osd  ", "\n      --keep-aspect  ", "\n      --fullscreen  ",
          "\n      --resizable  ", "\n  -h, --help  ", "\n      --version  ",
          "\nKeys in the window:\n  Space  ", "\n  S  ", "\n  F11  "}) {
        EXPECT_NE(help.find(lead), std::string::npos) << lead;
    }
    EXPECT_NE(help.find("\nOptions:\n"), std::string::npos);
    EXPECT_NE(help.find("\nExit status:\n"), std::string::npos);
    EXPECT_NE(help.find("\nFiles:\n"), std::string::npos);
    EXPECT_NE(help.find("\nLimits:\n"), std::string::npos);
    EXPECT_NE(help.find("4096x4096"), std::string::npos) << "the display's limit";
    EXPECT_EQ(helpText("main", optionRows(), {}).find("Keys in the window"), std::string::npos)
        << "no section without keys";

    // The descriptions start at column 24. The first word ends at 24 + 30 = 54, and the second
    // would not fit behind it. Even on its own line the second word reaches 24 + 60 = 84, so this
    // also shows that a word is left whole when it is wider than the line. The string has a name
    // because the row below takes its c_str(), which must stay valid until helpText() has run.
    const std::string twoLongWords = std::string(30, 'w') + " " + std::string(60, 'v');
    // A row may lack either name: '\0' stands for no short letter and a null pointer for no long
    // name. The first row's lead is 37 characters wide, past the column where descriptions start,
    // so its description has to move to the next line.
    std::vector<OptionRow> options = {
        {'\0', "a-very-long-option-name", "VALUE", "goes below its name", nullptr},
        {'q', nullptr, nullptr, twoLongWords.c_str(), nullptr}};
    std::vector<KeyRow> keys = {{"F11", "full screen on and off"}, {"Space", "pause"}};
    std::string extended = helpText("main", options, keys);
    EXPECT_NE(
        extended.find("      --a-very-long-option-name VALUE\n                        goes below its name\n"),
        std::string::npos)
        << extended;
    EXPECT_NE(extended.find("  -q                    " + std::string(30, 'w') + "\n                        " +
                            std::string(60, 'v') + "\n"),
              std::string::npos)
        << "a word too long for the line goes on the next";
    EXPECT_NE(extended.find("\nKeys in the window:\n  F11                   full screen on and off\n"
                            "  Space                 pause\n"),
              std::string::npos)
        << extended;
    // Walks the real help line by line; end - lineStart is the length without the newline. The
    // made-up table is left out, as its 60-letter word breaks the limit on purpose.
    std::size_t lineStart = 0;
    for (std::size_t end = help.find('\n'); end != std::string::npos;
         lineStart = end + 1, end = help.find('\n', lineStart)) {
        EXPECT_LE(end - lineStart, 79u) << help.substr(lineStart, end - lineStart);
    }
}

// The viewer against a head on a pty, without a display: it echoes its settings, opens and
// configures the line, takes the first frame with its distance, and ends on SIGTERM.
TEST(CommandLine, SettingsAreEchoedAndTheFirstFrameIsTaken) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // "PTY" stands for the head's device path
        bool raw;
        bool save;
        // Goes into the expected output right after the three common lines, so a case that gives
        // an output folder also fixes where that line appears.
        std::string moreEcho = {};  // the lines of settings beyond the first three
    };
    const Case cases[] = {
        {"separate switches", {"-p", "PTY", "-r", "-s"}, true, true},
        {"grouped switches", {"-p", "PTY", "-rs"}, true, true},
        {"order does not matter", {"-s", "-p", "PTY"}, false, true},
        {"the value joined to -p", {"-pPTY"}, false, false},
        {"the last -p wins", {"-p", "/dev/ttyACM1", "-p", "PTY"}, false, false},
        {"words that are no options are ignored", {"word", "-p", "PTY", "other"}, false, false},
        {"a long option's value as the next argument",
         {"--output-dir", "out/a", "-p", "PTY"},
         false,
         false,
         "Output folder: out/a\n"},
        {"a long option's value after =",
         {"-p", "PTY", "--output-dir=out/b", "-r"},
         true,
         false,
         "Output folder: out/b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty head;
        TempDir cwd;
        std::vector<std::string> args;
        for (const std::string& arg : c.args) {
            // The device path is known only once the Pty exists, so the tables hold a placeholder.
            // With a head at /dev/pts/3, "PTY" becomes that path and "-pPTY" becomes
            // "-p/dev/pts/3"; other words pass unchanged.
            args.push_back(arg == "PTY" ? head.slavePath() : arg == "-pPTY" ? "-p" + head.slavePath() : arg);
        }
        // Runs in an empty folder of its own, so that relative folders such as out/a would show up
        // there.
        Child viewer(withProgram(args), cwd.path(), withoutDisplay);
        // The frame is sent only after this line has appeared, when the viewer has the device
        // open.
        ASSERT_TRUE(viewer.waitForOut("OPENED!\n", 60s)) << viewer.out() << viewer.err();
        head.write(concat({sampleFrame(2000, 1), trailer(250)}));
        ASSERT_TRUE(viewer.waitForOut(" Distance: 250  mm\n", 60s)) << viewer.out() << viewer.err();
        // The distance has been seen by now, so the signal cannot cut off the output that is
        // compared below.
        viewer.signal(SIGTERM);
        EXPECT_EQ(viewer.wait(30s), 0);
        // The device's descriptor number depends on what the viewer opened before it.
        EXPECT_THAT(viewer.out(), ::testing::MatchesRegex(echo(head.slavePath(), c.raw, c.save) + c.moreEcho +
                                                          "successfully opened stream[0-9]+\nOPENED!\n"
                                                          " Distance: 250  mm\n"));
        // An exact comparison: the ordinary run leaves nothing else on standard error.
        EXPECT_EQ(viewer.err(), noWindow);
        EXPECT_TRUE(std::filesystem::is_empty(cwd.path()))
            << "the first frame is never saved, and without -s no output folder is made";
    }
}

// An empty value is still a value: the viewer does not say "Serial port not specified" and exit
// with 1, but treats the path like a device that is not there yet.
TEST(CommandLine, AnEmptyPathCountsAndIsRetried) {
    Child viewer(withProgram({"-p", ""}), {}, withoutDisplay);
    // Two failures directly behind each other prove a second attempt, with no other message
    // between them.
    EXPECT_TRUE(viewer.waitForErr("Failed to open CDC device file\nFailed to open CDC device file\n", 3s));
    EXPECT_EQ(viewer.out(), echo("", false, false));
    viewer.signal(SIGINT);
    EXPECT_EQ(viewer.wait(2s), 0) << "Ctrl-C ends the wait for the device";
}
