#include "app/optionTable.h"

namespace {
// Descriptions start in this column and lines end before the last one, as GNU programs lay out
// their help; help2man reads the same layout.
constexpr std::size_t textColumn = 24;
constexpr std::size_t lineWidth = 79;

// Words of `text` filled into lines that start at textColumn; the first line goes on after
// `lead` when it fits, or on a line of its own below it.
std::string entry(const std::string& lead, const std::string& text) {
    std::string out = lead;
    std::size_t column = lead.size();
    if (column + 2 > textColumn) {
        out += "\n";
        column = 0;
    }
    bool lineHasWords = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        std::string word = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        if (lineHasWords && column + 1 + word.size() > lineWidth) {
            out += "\n";
            column = 0;
            lineHasWords = false;
        }
        if (!lineHasWords) {
            out.append(textColumn - column, ' ');
            column = textColumn;
        } else {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineHasWords = true;
    }
    return out + "\n";
}

std::string optionLead(const OptionRow& row) {
    std::string lead = "  ";
    if (row.shortName != '\0') {
        lead += std::string("-") + row.shortName;
        if (row.longName != nullptr) lead += ", ";
    } else {
        lead += "    ";  // long names line up whether or not a short one comes first
    }
    if (row.longName != nullptr) lead += std::string("--") + row.longName;
    if (row.valueName != nullptr) lead += std::string(" ") + row.valueName;
    return lead;
}
}  // namespace

std::string helpText(const std::vector<OptionRow>& options, const std::vector<KeyRow>& keys) {
    std::string text = usageLines() +
                       "\n"
                       "Shows the live frames of the profilometer head on its serial device, prints\n"
                       "each frame's distance, and saves, dumps and records the frames on request.\n"
                       "\n"
                       "Options:\n";
    for (const OptionRow& row : options) {
        text += entry(optionLead(row), row.text);
    }
    text += "\nA value follows its option as the next argument, or after '=' (--csv=FILE).\n";
    if (!keys.empty()) {
        text += "\nKeys in the window:\n";
        for (const KeyRow& row : keys) {
            text += entry(std::string("  ") + row.key, row.text);
        }
    }
    text +=
        "\n"
        "Exit status:\n"
        "  0 when the window is closed, on Ctrl-C or SIGTERM, and after --help and\n"
        "  --version; 1 on a command-line error, when the output folder or the CSV file\n"
        "  cannot be used at start-up (a FIFO that nobody reads, the head's own device),\n"
        "  or when PATH is no serial line (a file, a FIFO, the terminal the viewer runs\n"
        "  in).\n"
        "\n"
        "Files:\n"
        "  N_distance_mm.jpg, the frames saved with -s, in the output folder; the CSV\n"
        "  file given with --csv; snapshot_DATE_TIME_distance_mm.jpg, the frames saved\n"
        "  with S, in the output folder.\n"
        "\n"
        "Limits:\n"
        "  A frame that grows past 4 MiB without an end marker is dropped. A frame whose\n"
        "  picture is larger than 4096x4096 pixels (its width times its height) is not\n"
        "  shown, but still saved, dumped and recorded. Standard output, standard error\n"
        "  and the CSV file never hold the viewer up: what a reader does not take in\n"
        "  time is dropped, told and counted.\n";
    return text;
}
