#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "headFeed.h"

// The files and CSV rows the viewer saved, held against the frames the head sent.
struct SavedTally {
    int files = 0;
    int exact = 0;                // files byte-exact as a frame sent, under that frame's distance
    int holed = 0;                // files that are no frame sent
    int misattributed = 0;        // frames sent, saved under another distance
    int csvMismatch = 0;          // saved files without a CSV row of their own fresh distance
    std::set<std::size_t> saved;  // indexes of the frames found saved exact
    std::vector<std::string> problems;

    // The frames numbered from `from` up to `to` (not included) that were not saved exact.
    std::vector<std::size_t> missing(std::size_t from, std::size_t to) const;
    std::string summary() const;
};

SavedTally checkSaved(const std::vector<HeadFrame>& sent, const std::filesystem::path& images,
                      const std::filesystem::path& csv);
