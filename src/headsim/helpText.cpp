/*
 * Builds the texts in which the program describes itself: a one-line usage, the full help and the
 * version line. Each function returns a string and prints nothing. The option list inside the help
 * comes from optionHelp, which walks the table the parser reads, so a new option shows up there by
 * itself. The usage line is written by hand and has to be changed along with that table.
 */
#include "cli/helpLayout.h"
#include "headsim/options.h"
#include "version.h"

// The bars mark choices that conflict() in options.cpp refuses together; it also refuses pairs not
// visible here, such as --capture with --fps.
std::string usageLine() {
    return "Usage: headsim [--link PATH | --device PATH]"
           " [--frames DIR | --capture FILE | --replay FILE.mkv] [--fps N]"
           " [--distance MM | --ramp FROM:TO:STEP] [--records N] [--trailer-delay MS]"
           " [--chunk BYTES] [--count N]"
           " [--linger SECONDS]";
}

// The man page is this text through help2man (packaging/man/profilometer-headsim.h2m adds the
// sections it has not).
std::string helpText(const std::string& program) {
    // Headings and the blank lines between sections are literal text here; only paragraphs and
    // entries go through the layout helpers.
    return "Usage: " + program + " [OPTION]...\n" +
           helpParagraph(
               "A simulated measuring head: streams JPEG frames, each followed by its distance "
               "records FF 69 H L (H*256+L millimetres), on a new pseudo-terminal or an existing "
               "line. Prints 'headsim: streaming on DEVICE' (with ' via LINK' when --link is "
               "given) on standard output; open DEVICE (or LINK) in the viewer. On a new "
               "pseudo-terminal the stream starts once a reader opens the line and pauses while "
               "none has it open; a reader that reopens gets the next frame from its start "
               "marker.",
               0) +
           "\n" + optionHelp() + "\nExit status:\n" +
           helpEntry("  0",
                     "stopped by SIGINT, SIGTERM or SIGHUP (the link is removed), or every frame of "
                     "--count or the capture sent; and after --help and --version") +
           helpEntry("  1",
                     "a bad command line, or a failure: the pseudo-terminal, the line, the link, "
                     "the frames, the capture or the recording") +
           "\nFiles:\n" +
           helpEntry("  PATH",
                     "of --link: a symbolic link to the new pseudo-terminal, replaced atomically and "
                     "removed at exit. Nothing else is written: frames, captures and recordings are "
                     "only read");
}

std::string headsimVersion() { return std::string("profilometer-headsim ") + projectVersion + "\n"; }
