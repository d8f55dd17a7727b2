#pragma once

#include <cstddef>
#include <string>

// The layout every program's --help shares, as GNU programs lay theirs out and help2man reads
// it: an entry's lead ("  -p PATH", "      --csv FILE"), then its text filled into lines that
// start at one column and end before the 80th.
constexpr std::size_t helpTextColumn = 24;
constexpr std::size_t helpLineWidth = 79;

// "  -x, --name VALUE", "  -x VALUE" or "      --name VALUE": long names line up whether or not
// a short one comes first. shortName '\0' and longName, valueName nullptr for none.
std::string optionLead(char shortName, const char* longName, const char* valueName);

// One entry: `lead`, then the words of `text` filled into lines that start at helpTextColumn,
// the first one going on after the lead when it fits and below it otherwise. A '\n' in `text`
// starts a new line there.
std::string helpEntry(const std::string& lead, const std::string& text);

// A paragraph of `text` filled into lines of helpLineWidth, each starting with `indent` spaces.
std::string helpParagraph(const std::string& text, std::size_t indent);
