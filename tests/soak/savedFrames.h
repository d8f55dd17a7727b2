#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "hostileStream.h"

// The files the viewer saved, checked against the frames the soak sent.
struct SoakTally {
    std::map<Fate, int> sent;    // frames sent, by what the design lets become of them
    std::map<Fate, int> saved;   // of those, found saved byte-exact
    std::map<Fate, int> merged;  // of those, found whole at the end of a merged file
    int corruptedSent = 0;       // among the frames to be saved, the corrupted ones
    int corruptedSaved = 0;
    int savedFiles = 0;
    int otherFiles = 0;    // saved files that are no frame sent whole: merged frames
    int oversized = 0;     // saved files over the viewer's bound
    int previousName = 0;  // frames to be saved found under an earlier frame's distance
    int misnamed = 0;      // frames to be saved found under any other distance
    int outOfOrder = 0;    // image numbers that do not follow the order of sending
    std::vector<std::string> problems;
};

SoakTally checkSavedFrames(const std::vector<SentFrame>& sent, const std::filesystem::path& images);
