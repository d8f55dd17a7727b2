/*
 * Turns the command-line words into a HeadOptions or into one error text, driven by a single table
 * of options. Parser and help share that table: parsing picks a row by its index and runs the
 * row's setter, while the help prints the rows in order. Each setter checks its own value and
 * writes one field. A refused value, --help or --version ends the reading early; pairs that
 * exclude each other are looked for only after all words have been read. The options are handed
 * over only when no error was found.
 */
#include "headsim/options.h"

#include <functional>
#include <set>

#include "cli/helpLayout.h"
#include "cli/numbers.h"
#include "cli/optionReader.h"
#include "headsim/optionValues.h"

namespace {
// Sets one field from the option's value; gives what was expected when the value is bad.
using Setter = std::function<std::string(HeadOptions&, const std::string&)>;

// One option: getopt_long reads it by shortName, longName and valueName, and --help lists it,
// in the table's order, under the section that begins at its row.
struct OptionSpec {
    // Only the first row of a group carries the heading, so moving or removing that row means
    // passing the heading on to the next one.
    const char* section;  // the heading before this row, or nullptr
    // '\0' when the option has only its long name.
    char shortName;
    const char* longName;
    const char* valueName;  // nullptr for --help and --version, which take none
    const char* text;       // for --help
    // Empty for --help and --version; calling an empty std::function throws, so those two must be
    // handled before the setter is used.
    Setter set;
};

// Makes a setter for a whole-number field. The result is cast to Field without a further check, so
// the limits given in the table must fit the field's type.
template <typename Field>
Setter number(Field HeadOptions::*field, long lowest, long highest) {
    // Captures by value, because the setter lives on in the static table after this call has
    // returned.
    return [=](HeadOptions& options, const std::string& value) -> std::string {
        auto parsed = wholeNumber(value, lowest, highest);
        if (!parsed) {
            return "expected a whole number from " + std::to_string(lowest) + " to " +
                   std::to_string(highest);
        }
        options.*field = static_cast<Field>(*parsed);
        return {};
    };
}

// An empty path is refused because an empty field means "not given" to runHead: an empty --capture
// would otherwise stream the built-in frames without a word.
Setter text(std::string HeadOptions::*field) {
    return [=](HeadOptions& options, const std::string& value) -> std::string {
        if (value.empty()) return "expected a path";
        options.*field = value;
        return {};
    };
}

// The row stays in the table in either build, so a build without recording support answers
// --replay with the reason instead of calling it unknown.
std::string replayOption(HeadOptions& options, const std::string& value) {
#if VIEWER_RECORD
    // Makes the path setter and runs it at once, so the check for an empty path is the same as for
    // the other paths.
    return text(&HeadOptions::replay)(options, value);
#else
    (void)options;
    (void)value;
    return "not available: this headsim was built without libavformat";
#endif
}

// Built on the first call and kept until the program ends, so the reference stays valid. The row
// order matters twice: for the help, and because parsing uses the option's index directly in this
// table.
const std::vector<OptionSpec>& optionSpecs() {
    static const std::vector<OptionSpec> specs = {
        {"Where:", '\0', "link", "PATH",
         "also make PATH a symlink to the new pseudo-terminal (replaced "
         "atomically, removed at exit), so the viewer's path stays the same; "
         "once headsim ends, its /dev/pts number goes to the next "
         "pseudo-terminal opened on the machine, the link goes with it",
         text(&HeadOptions::link)},
        {nullptr, '\0', "device", "PATH",
         "write to this existing line (a serial port, one end of a socat "
         "pair) instead of a new pseudo-terminal; no wait for a reader",
         text(&HeadOptions::device)},
        {"What:", '\0', "frames", "DIR",
         "every *.jpg and *.jpeg in DIR, by name, cycled "
         "(default: the two built-in test frames, alternating)",
         text(&HeadOptions::framesDir)},
        {nullptr, '\0', "capture", "FILE",
         "replay a raw capture of a head's stream once, byte for byte, "
         "adding nothing, as fast as the reader takes it",
         text(&HeadOptions::capture)},
        {nullptr, '\0', "replay", "FILE.mkv",
         "stream back a recording that the viewer made with --record: each "
         "frame's bytes, then its distance records (none where the frame "
         "had kept the last distance), at the times it was received, or at "
         "--fps when given",
         replayOption},
        {nullptr, '\0', "distance", "MM", "the distance in every trailer, 0 to 65535 (default 250)",
         number(&HeadOptions::distance, 0, 65535)},
        {nullptr, '\0', "ramp", "F:T:S",
         "distances from F towards T in steps of S, starting again at F "
         "once the next one would pass T",
         [](HeadOptions& options, const std::string& value) -> std::string {
             // A failed parse leaves the field empty, and that emptiness is what the next line
             // tests. For a good value such as 10:18:5 the head reports 10, 15, 10, since 20 would
             // pass 18.
             options.ramp = ramp(value);
             return options.ramp ? "" : "expected FROM:TO:STEP, millimetres 0 to 65535, STEP at least 1";
         }},
        {nullptr, '\0', "records", "N",
         "distance records after each frame (default 20, 80 bytes). The "
         "viewer takes the distance from the first 12 bytes behind the "
         "end marker, and a record only when another one follows it, so "
         "2 records (8 bytes) is the least that carries a distance; with "
         "1 or 0 the viewer keeps the distance it had. With 3 records or "
         "more the window is full and the frame is published at once; with "
         "fewer the viewer waits until the line has been quiet for 20 ms. "
         "More records change nothing, and the next frame may follow at once",
         number(&HeadOptions::records, 0, 100000)},
        {nullptr, '\0', "trailer-delay", "MS",
         "pause between each frame's end marker and its trailer, 0 to "
         "10000 (default 0), as a head that reads its distance sensor "
         "after sending the picture. The viewer waits up to 1 s for a "
         "trailer to begin; a frame whose trailer comes later keeps the "
         "last distance",
         number(&HeadOptions::trailerDelayMs, 0, 10000)},
        {"How:", '\0', "fps", "N",
         "frames per second, 0 as fast as the line takes them (default 30, "
         "the camera's rate)",
         number(&HeadOptions::fps, 0, 1000)},
        {nullptr, '\0', "chunk", "BYTES",
         "bytes per write, 1 to 65536 (default 64, one full-speed USB packet). "
         "Any size gives the same frames and distances; once a trailer has "
         "begun, the viewer ends it when the line stays quiet for 20 ms, so "
         "a head that pauses longer inside its first 12 bytes has the frame "
         "keep the last distance",
         number(&HeadOptions::chunk, 1, 65536)},
        {nullptr, '\0', "count", "N",
         "stop after N frames, 0 never (default 0); the last bytes are left "
         "to the reader before the line is closed",
         number(&HeadOptions::count, 0, 1000000000)},
        {nullptr, '\0', "linger", "SECONDS",
         "keep the line open this long after the reader took the last "
         "bytes (default 1), so the hang-up does not cut the last frame off",
         [](HeadOptions& options, const std::string& value) -> std::string {
             // The test below is on the optional and not on the number, so 0 is a valid value and
             // means no extra wait.
             auto parsed = seconds(value, 60);
             if (!parsed) return "expected seconds from 0 to 60";
             options.lingerSeconds = *parsed;
             return {};
         }},
        {nullptr, 'h', "help", nullptr, "this text", nullptr},
        {nullptr, '\0', "version", nullptr, "the program's name and version", nullptr},
    };
    return specs;
}

// Options that cannot go together; the first pair found is named.
std::string conflict(const std::set<std::string>& given) {
    // A capture goes out unchanged, so whatever shapes frames, pace or count is refused beside it.
    // A replay still takes --fps, --count, --records and --trailer-delay, which replayRecording
    // uses. The order decides the message: --capture with both --fps and --count is reported as
    // --capture and --fps.
    const std::pair<const char*, const char*> pairs[] = {
        {"link", "device"},           {"frames", "capture"},   {"distance", "ramp"},  {"capture", "fps"},
        {"capture", "count"},         {"capture", "distance"}, {"capture", "ramp"},   {"capture", "records"},
        {"capture", "trailer-delay"}, {"replay", "frames"},    {"replay", "capture"}, {"replay", "distance"},
        {"replay", "ramp"},
    };
    for (auto [first, second] : pairs) {
        if (given.count(first) && given.count(second)) {
            return std::string("--") + first + " and --" + second + " cannot go together";
        }
    }
    return {};
}
}  // namespace

// The result carries the help or version flag, an error text, or the options; the options are left
// unset in the first two cases.
ParsedOptions parseOptions(const std::vector<std::string>& args) {
    ParsedOptions result;
    HeadOptions options;
    std::set<std::string> given;
    // getopt_long takes a program name first and may not change the arguments it is given.
    std::vector<std::string> words{"headsim"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    // These pointers lead into the strings of `words`, which must therefore not change until
    // readOptions has returned.
    for (std::string& word : words) argv.push_back(word.data());
    // The null pointer ends the list as in main's argv and is not part of the count passed on.
    argv.push_back(nullptr);
    const std::vector<OptionSpec>& specs = optionSpecs();
    // Handles one option by its row index; returning false ends the reading.
    auto take = [&](std::size_t index, const char* value) {
        const OptionSpec& spec = specs[index];
        std::string name = spec.longName;
        // Comes before the setter, which these two rows lack. Ending here also means that options
        // given beside --help are not checked for conflicts.
        if (name == "help" || name == "version") {
            (name == "help" ? result.help : result.version) = true;
            return false;
        }
        std::string error = spec.set(options, value);
        if (!error.empty()) {
            // For example, --fps 2000 gives: --fps '2000': expected a whole number from 0 to 1000.
            result.error = "--" + name + " '" + value + "': " + error;
            return false;
        }
        // Noted only once the value was accepted. An option given twice counts once here, and its
        // later value overwrites the earlier one.
        given.insert(name);
        return true;
    };
    CliOutcome outcome =
        readOptions(static_cast<int>(words.size()), argv.data(), cliOptions(specs), {}, take);
    // The lambda has already set the flag or the error text; going on would overwrite that text
    // below.
    if (outcome.fault == CliFault::refused) return result;
    // Headsim's options all have long names: any other argument is unexpected, "-p" included.
    if (outcome.fault == CliFault::unknownOption && outcome.argument.rfind("--", 0) != 0) {
        // rfind at position 0 matches only the beginning, so an unknown "--foo" stays an unknown
        // option.
        outcome.fault = CliFault::unexpectedArgument;
    }
    result.error = faultText(outcome);
    // A reading fault takes precedence; conflicts are looked for only when there was none.
    if (result.error.empty()) result.error = conflict(given);
    // The value alone cannot tell a typed --fps 30 from the default 30, and a replay keeps the
    // recorded times unless --fps was typed.
    options.fpsGiven = given.count("fps") > 0;
    if (result.error.empty()) result.options = options;
    return result;
}

std::string optionHelp() {
    std::string help;
    for (const OptionSpec& spec : optionSpecs()) {
        if (spec.section != nullptr) help += std::string(spec.section) + "\n";
        help += helpEntry(optionLead(spec.shortName, spec.longName, spec.valueName), spec.text);
    }
    return help;
}

std::vector<CliOption> headsimOptions() { return cliOptions(optionSpecs()); }
