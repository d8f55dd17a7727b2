#include "cli/helpLayout.h"

namespace {
// Appends the words of `text` to `out`, whose last line has `column` characters, filling lines
// that start at `start`; a word never splits, so one longer than a line has a line of its own.
void fill(std::string& out, std::size_t column, const std::string& text, std::size_t start) {
    bool lineHasWords = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of(" \n", at);
        if (end == std::string::npos) end = text.size();
        std::string word = text.substr(at, end - at);
        bool breakAfter = end < text.size() && text[end] == '\n';
        at = end + 1;
        if (lineHasWords && column + 1 + word.size() > helpLineWidth) {
            out += "\n";
            column = 0;
            lineHasWords = false;
        }
        if (!lineHasWords) {
            out.append(start - column, ' ');  // the lead leaves room, or was ended
            column = start;
        } else {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineHasWords = true;
        if (breakAfter) {
            out += "\n";
            column = 0;
            lineHasWords = false;
        }
    }
    if (lineHasWords || text.empty()) out += "\n";
}
}  // namespace

std::string optionLead(char shortName, const char* longName, const char* valueName) {
    std::string lead = "  ";
    if (shortName != '\0') {
        lead += std::string("-") + shortName;
        if (longName != nullptr) lead += ", ";
    } else {
        lead += "    ";
    }
    if (longName != nullptr) lead += std::string("--") + longName;
    if (valueName != nullptr) lead += std::string(" ") + valueName;
    return lead;
}

std::string helpEntry(const std::string& lead, const std::string& text) {
    std::string out = lead;
    std::size_t column = lead.size();
    if (column + 2 > helpTextColumn) {
        out += "\n";
        column = 0;
    }
    fill(out, column, text, helpTextColumn);
    return out;
}

std::string helpParagraph(const std::string& text, std::size_t indent) {
    std::string out;
    fill(out, 0, text, indent);
    return out;
}
