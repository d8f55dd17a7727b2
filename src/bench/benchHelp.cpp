/*
 * Builds the texts printed for --help and --version. The usage lines, set-ups, exit status and
 * files are written out here, while the options section comes from benchOptionHelp and so follows
 * the option table. helpEntry and helpParagraph break the long texts into lines; the plain
 * literals between them carry their own line breaks.
 */
#include "bench/benchCommand.h"
#include "cli/helpLayout.h"
#include "version.h"

// The man page is this text through help2man (packaging/man/profilometer-bench.h2m adds the
// sections it has not).
std::string benchHelp(const std::string& program) {
    // The usage lines repeat benchUsage with the started name in place of "bench", so the two must
    // change together. Each helpEntry ends its own last line, which is why the extra "\n" before a
    // heading makes a blank line. The leads keep their two leading spaces because helpEntry adds
    // none: "  monitor" has 9 characters, so its text goes on in the same line at column 24. The
    // entries must also be kept in step with the subcommands by hand, as nothing here reads the
    // mode table.
    return "Usage: " + program + " monitor -p PATH\n  or:  " + program + " flip\n  or:  " + program +
           " simulate [-r] [-s]\n  or:  " + program +
           " capture -p PATH -o FILE [-n FRAMES]\n"
           "The bench set-ups of the profilometer viewer, one per subcommand. They link the\n"
           "viewer's own core; none of them is reachable from the viewer's options.\n"
           "\n"
           "Set-ups:\n" +
           helpEntry("  monitor",
                     "the packet monitor: opens and configures the device, reads one 64-byte packet "
                     "at a time and prints \"start\" (a start marker FF D8), \"stop\" (an end marker "
                     "FF D9) or \"-\" (neither, no line break), pausing 3 ms after each packet; "
                     "assembles no frame") +
           helpEntry("  flip",
                     "the window, with the built-in frames t2, t1, t2, ... converted into it without "
                     "pause on a thread of their own") +
           helpEntry("  simulate",
                     "the live viewer fed by the built-in simulated stream instead of a device, at "
                     "about 30 frames a second, through the real frame assembly; the stream has no "
                     "distance trailer, so every distance reads 0") +
           helpEntry("  capture",
                     "opens and configures the device as the viewer does and writes its byte stream, "
                     "untouched, to FILE, then prints \"bench capture: B bytes, F frames written to "
                     "FILE\"; a capture replays with the simulated head's --capture") +
           "\nOptions:\n" + benchOptionHelp() + "\n" +
           helpParagraph(
               "Ctrl-C (SIGINT) or SIGTERM ends every set-up; flip and simulate also end when "
               "their window is closed, and simulate runs without a window where there is no "
               "display.",
               0) +
           "\n"
           "Exit status:\n" +
           helpEntry("  0",
                     "a set-up ended by SIGINT, SIGTERM or its window closed, or a capture of -n "
                     "frames done; and after --help and --version") +
           helpEntry("  1",
                     "a wrong or missing subcommand or option (the usage line goes to standard "
                     "error); a capture whose device or file failed") +
           "\nFiles:\n" +
           helpEntry("  FILE",
                     "of capture -o: the device's byte stream, untouched; it replays with the "
                     "simulated head's --capture") +
           helpEntry("  N_0_mm.jpg",
                     "of simulate -s: every frame received after the first, in the working "
                     "directory, N counting from 0; the simulated stream has no distance trailer, so "
                     "the distance is always 0");
}

// Ends with its own line break, since runBench prints it as it stands.
std::string benchVersion() { return std::string("profilometer-bench ") + projectVersion + "\n"; }
