#include "app/optionTable.h"

#include "version.h"

namespace {
std::string nonEmptyPath(std::string& field, const char* value, const char* what) {
    if (*value == '\0') {
        return std::string("needs ") + what;
    }
    field = value;
    return {};
}
// The apply of an option that only switches its setting on.
template <bool Settings::*flag>
std::string setFlag(Settings& settings, const char*) {
    settings.*flag = true;
    return {};
}
// The apply of an option that only asks for a reply (--help, --version).
std::string noSetting(Settings&, const char*) { return {}; }
}  // namespace

// Adding an option is one row here and its field in Settings.
const std::vector<OptionRow>& optionRows() {
    static const std::vector<OptionRow> rows = {
        {'p', nullptr, "PATH", "the head's serial device, such as /dev/ttyACM0 (required)",
         [](Settings& s, const char* value) {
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
         "distance, 0 when the last one was held) and file (the saved name); a new FILE starts "
         "with a header row",
         [](Settings& s, const char* value) { return nonEmptyPath(s.csvPath, value, "a file"); }},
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
        {'h', "help", nullptr, "print this help and exit", noSetting, OptionReply::help},
        {'\0', "version", nullptr, "print the version and exit", noSetting, OptionReply::version},
    };
    return rows;
}

// Adding a key is one row here, beside its handling in the window.
const std::vector<KeyRow>& keyRows() {
    static const std::vector<KeyRow> rows = {
        {"Space",
         "freeze the picture, or show the newest frame again; frames are still received, "
         "printed, saved and recorded meanwhile"},
        {"S",
         "save the frame on screen, its JPEG bytes unchanged, as "
         "snapshot_DATE_TIME.ms_distance_mm.jpg in the output folder; never replaces a file"},
        {"F11", "toggle fullscreen"},
    };
    return rows;
}

std::string usageLines() {
    return "Usage: sudo ./main -p <serial_port> [-r to print raw data] [-s to save images]\n"
           "Example: sudo ./main -p /dev/ttyACM0 -r -s\n";
}

// The installed name, as headsim and bench give theirs: the man page and the package know the
// viewer by it, while the build tree keeps the name main.
std::string versionText() { return std::string("profilometer-viewer ") + projectVersion + "\n"; }
