/*
 * Assembles the whole help text as one string, in the order it is printed: usage, options, keys,
 * exit status, files, limits and examples. Options and keys come from the rows passed in, so their
 * wording lives in the tables; the remaining sections are written out here. Each two-column entry
 * goes through helpEntry, which keeps the layout in one place, and nothing is printed: the caller
 * gets the string and chooses the stream.
 */
#include "app/optionTable.h"
#include "cli/helpLayout.h"

namespace {
// Serves the sections that have no table of their own. Each pair is a left column and its
// explanation, and the left one gets a two-space indent here, so the literals below are written
// without it.
std::string entries(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::string text;
    for (const auto& [lead, what] : rows) text += helpEntry("  " + lead, what);
    return text;
}
}  // namespace

// The man page is this text through help2man (packaging/man/profilometer-viewer.h2m adds the
// sections it has not): a file name, option or status is written here once for both.
std::string helpText(const std::string& program, const std::vector<OptionRow>& options,
                     const std::vector<KeyRow>& keys) {
    std::string text = "Usage: " + program +
                       " -p PATH [OPTION]...\n"
                       "Shows the live frames of the profilometer head on its serial device, prints\n"
                       "each frame's distance, and saves, dumps and records the frames on request.\n"
                       "\n"
                       "Options:\n";
    // The options appear in table order, so moving a row moves its entry in the help.
    for (const OptionRow& row : options) {
        text += helpEntry(optionLead(row.shortName, row.longName, row.valueName), row.text);
    }
    text += "\nA value follows its option as the next argument, or after '=' (--csv=FILE).\n";
    // Without keys the heading is left out too, instead of standing over an empty section.
    if (!keys.empty()) {
        text += "\nKeys in the window:\n";
        for (const KeyRow& row : keys) text += helpEntry(std::string("  ") + row.key, row.text);
    }
    // The limits, file names and statuses in this chain are plain text, not taken from the code
    // that applies them, so a change of behaviour there needs an edit here as well. The program
    // name is inserted into both examples, as in the usage line.
    text += "\nExit status:\n" +
            entries({
                {"0",
                 "the window was closed, or SIGINT (Ctrl-C), SIGTERM or SIGHUP came, in every phase: "
                 "waiting for the device, for the first frame, or with the window up; and after "
                 "--help and --version"},
                {"1",
                 "a command-line error; a PATH that is no serial line (a file, a FIFO, a directory, "
                 "/dev/zero, the terminal the viewer runs in); an output folder, CSV file or MQTT "
                 "broker that cannot be used at start-up (a CSV FIFO that nobody reads, the head's "
                 "own device)"},
            }) +
            "\nFiles:\n" +
            entries({
                {"N_distance_mm.jpg",
                 "the frames saved with -s, in the output folder (--output-dir, default the "
                 "working directory): 0_250_mm.jpg"},
                {"snapshot_DATE_TIME.ms_distance_mm.jpg",
                 "a frame saved with S, in the output folder: snapshot_2026-12-24_18-44-44.715_240_mm.jpg"},
                {"FILE", "of --csv: one row per frame received"},
            }) +
            "\nLimits:\n" +
            entries({
                {"4 MiB", "a frame that grows past it without an end marker is dropped"},
                {"4096x4096",
                 "a frame whose picture has more pixels (width times height) is not shown, but still "
                 "saved, dumped and recorded"},
                {"outputs",
                 "standard output, standard error and the CSV file never hold the viewer up: what a "
                 "reader does not take in time is dropped, told and counted"},
            }) +
            "\nExamples:\n"
            "  $ " +
            program + " -p /dev/profilometer --osd\n  $ " + program +
            " -p /dev/ttyACM0 -s --csv run.csv --summary\n";
    return text;
}
