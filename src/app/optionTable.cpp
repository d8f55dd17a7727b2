/*
 * Holds the command line's options as a table of rows, each pairing an option's names and help
 * text with the function that applies its value to Settings, together with the key descriptions
 * and the fixed usage and version texts. parseCommandLine looks up a row by index, calls its
 * apply, and reads the returned string: empty means accepted, other text is the reason for
 * refusal. Such a reason is printed straight after the option's name, so it has to continue that
 * sentence, as in "option '--csv' needs a file". After a successful apply, the row's reply decides
 * whether help or version text ends the run.
 */
#include "app/optionTable.h"

#include "cli/numbers.h"
#include "serve/serveAddress.h"
#include "version.h"

namespace {
// Refuses an empty value because an empty string in Settings stands for an option that was not
// given: with --csv "" accepted, the run would silently go on without its file. On refusal the
// field keeps what it had. The first character is read without a null check, so this suits only
// rows that take an argument.
std::string nonEmptyPath(std::string& field, const char* value, const char* what) {
    if (*value == '\0') {
        return std::string("needs ") + what;
    }
    field = value;
    return {};
}
// Without VIEWER_SERVE the option stays in the table and is refused with its reason, so the user
// learns what the build lacks instead of meeting an unknown option.
std::string serveOption(Settings& settings, const char* value) {
#ifdef VIEWER_SERVE
    ServeAddress address;
    std::string problem = parseServeAddress(value, address);
    // The parsed address serves as a check here and is then dropped; the text is stored as it was
    // typed. After a problem, settings.serve is left as it was.
    if (problem.empty()) settings.serve = value;
    return problem;
#else
    (void)settings;
    (void)value;
    return "is not available: this viewer was built without libevent";
#endif
}
// VIEWER_RECORD is tested by value, so 0 or undefined selects the refusal below, whereas
// VIEWER_SERVE counts as on once it is defined at all.
std::string recordOption(Settings& settings, const char* value) {
#if VIEWER_RECORD
    std::string path = value;
    // The size test has to come first: for "mkv", 3 - 4 would wrap round to a huge position and
    // compare would throw. It also refuses a bare ".mkv", which has no name before the ending.
    // "a.mkv" has 5 characters, so compare starts at 1 and matches. The match is case-sensitive:
    // "a.MKV" is refused.
    if (path.size() <= 4 || path.compare(path.size() - 4, 4, ".mkv") != 0) {
        return "needs a file name ending in .mkv: recordings are Matroska files";
    }
    settings.recordPath = path;
    return {};
#else
    (void)settings;
    (void)value;
    return "is not available: this viewer was built without libavformat";
#endif
}
// The apply of an option that only switches its setting on.
template <bool Settings::*flag>
std::string setFlag(Settings& settings, const char*) {
    // The field is a template argument, so each switch gets a plain function of its own with the
    // signature that apply needs. Giving the option twice changes nothing more.
    settings.*flag = true;
    return {};
}
// The bounds serve both the check and the message, so the two cannot drift apart: for --mqtt-qos a
// refused value gives "needs a whole number from 0 to 1", and the field keeps its former value.
std::string wholeNumberInto(int& field, const char* value, long lowest, long highest) {
    std::optional<long> number = wholeNumber(value, lowest, highest);
    if (!number)
        return "needs a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest);
    // Narrowing from long loses nothing as long as callers pass bounds that fit an int, as 0 to 1
    // and 1 to 1000 do.
    field = static_cast<int>(*number);
    return {};
}
// The apply of an option that only asks for a reply (--help, --version).
std::string noSetting(Settings&, const char*) { return {}; }
}  // namespace

// Adding an option is one row here and its field in Settings.
const std::vector<OptionRow>& optionRows() {
    // Built on the first call and kept for the whole run, so callers may hold the reference. A row
    // reads: short letter, long name, argument name, help text, apply, and a reply where one is
    // needed. '\0' and nullptr mark a missing name; a row needs at least one of the two, since
    // error messages use the long name and fall back to the letter.
    static const std::vector<OptionRow> rows = {
        {'p', nullptr, "PATH", "the head's serial device, such as /dev/ttyACM0 (required)",
         [](Settings& s, const char* value) {
             // Unlike the other paths, an empty value is taken here: parseCommandLine tests
             // portGiven and not the string, so -p "" gets past its "Serial port not specified"
             // check.
             s.serialPort = value;
             s.portGiven = true;
             return std::string();
         }},
        {'r', nullptr, nullptr, "print every frame shown as a line of hexadecimal bytes on standard output",
         setFlag<&Settings::printRaw>},
        {'s', nullptr, nullptr,
         "save every frame received after the first as N_distance_mm.jpg; N goes on after the "
         "highest N already in the folder, and no existing file is ever replaced",
         setFlag<&Settings::saveImages>},
        {'\0', "output-dir", "DIR",
         "the folder -s saves into, created with its parents when missing (default: the working "
         "directory)",
         [](Settings& s, const char* value) { return nonEmptyPath(s.outputDir, value, "a folder"); }},
        {'\0', "csv", "FILE",
         "append one row per frame received to FILE, written through at once: time (UTC), seconds "
         "since start, frame, distance_mm, distance_fresh (1 when the frame's own trailer gave the "
         "distance, 0 when the last one was held), file (the saved name) and image (its N); a new "
         "FILE starts with a header row",
         [](Settings& s, const char* value) { return nonEmptyPath(s.csvPath, value, "a file"); }},
        {'\0', "record", "FILE.mkv",
         "record every frame received to the new Matroska file FILE.mkv (never replacing a file; "
         "a FIFO that a player reads gets the same stream): the frames as an MJPEG track, their "
         "bytes as received, timed by their reception, and their distances as subtitles (\"412 "
         "mm\", or \"412 mm (held)\" when the frame kept the last distance); a slow or full disk "
         "drops frames from the recording only",
         recordOption},
        {'\0', "summary", nullptr,
         "at the end, print the frames received, saved and dropped and the distance's minimum, "
         "maximum and mean on standard error",
         setFlag<&Settings::summary>},
        {'\0', "osd", nullptr,
         "draw an overlay over the picture: the frame's distance, frames per second, frames "
         "received and saved, the link's state, and a chart of the distance over the last 10 s "
         "with its minimum, maximum and mean",
         setFlag<&Settings::osd>},
        {'\0', "keep-aspect", nullptr,
         "keep the picture's aspect ratio, centred in the window with black bars (default: "
         "stretched over the whole window)",
         setFlag<&Settings::keepAspect>},
        {'\0', "fullscreen", nullptr, "start in fullscreen (F11 toggles it)", setFlag<&Settings::fullscreen>},
        {'\0', "resizable", nullptr, "let the window be resized; the picture follows its size",
         setFlag<&Settings::resizable>},
        {'\0', "no-window", nullptr,
         "open no window, even when a display is there: frames are received, printed, saved, "
         "served and published as without a display, and Ctrl-C or SIGTERM ends the viewer",
         setFlag<&Settings::noWindow>},
        {'\0', "serve", "[ADDR:]PORT",
         "serve the live picture over HTTP on PORT at ADDR (default 127.0.0.1; port 0 picks a free "
         "one): a page at /, the MJPEG stream at /stream.mjpg, the newest frame at /frame.jpg, each "
         "frame's CSV fields as Server-Sent Events at /events, the counts at /status and the run's "
         "counters and gauges for Prometheus at /metrics; on an address other than loopback every "
         "request needs a token",
         serveOption},
        {'\0', "serve-token-file", "FILE",
         "the token that --serve asks for, the first line of FILE, which only its owner may read "
         "(default on an address other than loopback: one made at start and printed once); given "
         "as Authorization: Bearer TOKEN or as ?token=TOKEN",
         [](Settings& s, const char* value) { return nonEmptyPath(s.serveTokenFile, value, "a file"); }},
        {'\0', "mqtt", "URL",
         "publish to the MQTT broker at mqtt://HOST[:PORT]/PREFIX (mqtts:// for TLS): every frame's "
         "CSV fields as JSON to PREFIX/distance, and the link's state and the version to PREFIX/state, "
         "retained, which the broker sets to \"offline\" when it loses the viewer; the broker never "
         "holds up the head",
         [](Settings& s, const char* value) { return nonEmptyPath(s.mqttUrl, value, "a URL"); }},
        {'\0', "mqtt-ca", "FILE",
         "check an mqtts:// broker's certificate against the CA certificates in FILE (default: the "
         "system's)",
         [](Settings& s, const char* value) { return nonEmptyPath(s.mqttCaFile, value, "a file"); }},
        {'\0', "mqtt-qos", "0|1",
         "the distance messages' QoS: 0 (default) drops them while the broker is away, 1 has each one "
         "acknowledged and keeps up to 1000 while it is away",
         [](Settings& s, const char* value) { return wholeNumberInto(s.mqttQos, value, 0, 1); }},
        {'\0', "mqtt-frames", "N",
         "also publish the frames, their JPEG bytes as received, to PREFIX/frame, at most N a second",
         [](Settings& s, const char* value) { return wholeNumberInto(s.mqttFrames, value, 1, 1000); }},
        {'\0', "mqtt-auth-file", "FILE",
         "log in to the broker with the user name on FILE's first line and the password on its "
         "second; FILE must be readable by its owner alone (chmod 600)",
         [](Settings& s, const char* value) { return nonEmptyPath(s.mqttAuthFile, value, "a file"); }},
        {'h', "help", nullptr, "print this help and exit", noSetting, OptionReply::help},
        {'\0', "version", nullptr, "print the version and exit", noSetting, OptionReply::version},
    };
    return rows;
}

// Adding a key is one row here, beside its handling in the window.
const std::vector<KeyRow>& keyRows() {
    // These rows are descriptions for the help text and carry no handler, so changing one does not
    // change what its key does.
    static const std::vector<KeyRow> rows = {
        {"Space",
         "freeze the picture, or show the newest frame again; frames are still received, "
         "printed, saved and recorded meanwhile"},
        {"S",
         "save the frame on screen, its JPEG bytes unchanged, as "
         "snapshot_DATE_TIME.ms_distance_mm.jpg in the output folder; never replaces a file"},
        {"F11", "toggle fullscreen"},
        {"Esc", "leave fullscreen"},
        {"Q", "quit, as closing the window does (status 0)"},
    };
    return rows;
}

// Written by hand and not built from the table, so a new row does not show up here. usageError
// prints it to standard error and adds no line end, which is why the text brings its own.
std::string usageLines() {
    return "Usage: sudo ./main -p <serial_port> [-r to print raw data] [-s to save images]\n"
           "Example: sudo ./main -p /dev/ttyACM0 -r -s\n";
}

// The installed name, as headsim and bench give theirs: the man page and the package know the
// viewer by it, while the build tree keeps the name main.
std::string versionText() { return std::string("profilometer-viewer ") + projectVersion + "\n"; }
