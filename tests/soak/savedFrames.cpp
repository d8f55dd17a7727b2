/*
 * Compares the images the viewer saved with the frames the soak sent, and returns counts together
 * with a list of problems. Files are read back in the order of their image numbers and looked up
 * by their exact bytes among the sent frames. A file that matches none is tested for a sent frame
 * at its end, which means an earlier frame ran into it. Matched files are checked for order and
 * distance, and a last pass reports the frames that had to be saved but were not found. The sent
 * frames must be given in the order of sending, since their indexes serve as that order.
 */
#include "savedFrames.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "link/FrameAssembler.h"

namespace {
struct SavedFile {
    int number;
    int distance;
    std::string name;
    std::string bytes;
};

// The image number and distance of a name such as 12_250_mm.jpg; false for any other name.
bool parseName(const std::string& name, int& number, int& distance) {
    const std::string suffix = "_mm.jpg";
    // The name has to be longer than the suffix and end with it, which turns away names with
    // something behind .jpg.
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    // sscanf counts only conversions, not the plain text behind the last one. Reading the final g
    // with %c therefore proves that "_mm.jp" matched as well: 12_250_mm.jpg gives 12, 250 and g, a
    // count of 3.
    char rest = 0;
    return std::sscanf(name.c_str(), "%d_%d_mm.jp%c", &number, &distance, &rest) == 3 && rest == 'g';
}

std::vector<SavedFile> readSaved(const std::filesystem::path& images) {
    std::vector<SavedFile> files;
    for (const auto& entry : std::filesystem::directory_iterator(images)) {
        std::string name = entry.path().filename().string();
        int number = 0;
        int distance = 0;
        if (!parseName(name, number, distance)) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        files.push_back({number, distance, name, std::move(bytes)});
    }
    // A directory is listed in no particular order, and the checks for gaps and for the order of
    // sending rely on rising numbers.
    std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.number < b.number; });
    return files;
}

// Frames of 32 bytes and more: their last 32 are random enough to tell them apart.
constexpr std::size_t endKey = 32;

void countMerged(const std::string& bytes, const std::vector<SentFrame>& sent,
                 const std::unordered_map<std::string, std::size_t>& byEnd, SoakTally& tally) {
    // Without this, the subtraction below would wrap around for a short file.
    if (bytes.size() < endKey) {
        return;
    }
    auto match = byEnd.find(bytes.substr(bytes.size() - endKey));
    if (match == byEnd.end()) {
        return;
    }
    const Bytes& frame = sent[match->second].bytes;
    // The size is compared first so that the offset can't go below zero. For a file of 5000 bytes
    // and a frame of 3000, the bytes from 2000 on must equal the frame.
    if (bytes.size() > frame.size() &&
        std::memcmp(frame.data(), bytes.data() + bytes.size() - frame.size(), frame.size()) == 0) {
        ++tally.merged[sent[match->second].fate];
    }
}
}  // namespace

SoakTally checkSavedFrames(const std::vector<SentFrame>& sent, const std::filesystem::path& images) {
    SoakTally tally;
    std::unordered_map<std::string, std::size_t> byContent;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        byContent.emplace(std::string(sent[i].bytes.begin(), sent[i].bytes.end()), i);
        ++tally.sent[sent[i].fate];
        if (mustBeSaved(sent[i].fate) && sent[i].corrupted) {
            ++tally.corruptedSent;
        }
    }
    // A frame that an earlier one ran into would end the merged file that holds it.
    std::unordered_map<std::string, std::size_t> byEnd;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        // A tiny frame can have as few as 7 bytes, and taking 32 from its end would reach before
        // its start.
        if (sent[i].bytes.size() >= endKey) {
            byEnd.emplace(std::string(sent[i].bytes.end() - endKey, sent[i].bytes.end()), i);
        }
    }
    std::vector<SavedFile> files = readSaved(images);
    tally.savedFiles = static_cast<int>(files.size());
    std::vector<bool> found(sent.size(), false);
    // Starts below index 0 so that the first frame sent is in order.
    long lastIndex = -1;
    for (std::size_t n = 0; n < files.size(); ++n) {
        const SavedFile& file = files[n];
        // Numbers must run from 0 without a gap. With files 0, 1 and 3, position 2 holds number 3
        // and is reported, as is each later file that is still shifted.
        if (file.number != static_cast<int>(n)) {
            tally.problems.push_back("image numbers have a gap before " + file.name);
        }
        if (file.bytes.size() > maxFrameBytes) {
            ++tally.oversized;
            tally.problems.push_back("oversized frame saved: " + file.name);
        }
        auto match = byContent.find(file.bytes);
        // An unmatched file is no problem by itself. If it swallowed a frame that had to be saved,
        // that frame stays unfound and the last loop reports it.
        if (match == byContent.end()) {
            ++tally.otherFiles;
            countMerged(file.bytes, sent, byEnd, tally);
            continue;
        }
        const SentFrame& frame = sent[match->second];
        found[match->second] = true;
        ++tally.saved[frame.fate];
        // Equality counts too, so a frame saved twice in a row is reported. The index moves on
        // even after a problem: for frames 5, 3, 4 only 3 is reported.
        if (static_cast<long>(match->second) <= lastIndex) {
            ++tally.outOfOrder;
            tally.problems.push_back("saved out of order: " + file.name);
        }
        lastIndex = static_cast<long>(match->second);
        if (mustBeSaved(frame.fate) && frame.corrupted) {
            ++tally.corruptedSaved;
        }
        // Distances rise by one from frame to frame; a frame under the distance held from a frame
        // a little before had its own trailer missed.
        if (mustBeSaved(frame.fate) && file.distance < frame.distance &&
            file.distance >= frame.distance - 16) {
            // For a frame of distance 300, names from 284 to 299 land here.
            ++tally.previousName;
            tally.problems.push_back(file.name + " is saved under an earlier distance than its own " +
                                     std::to_string(frame.distance));
        } else if (mustBeSaved(frame.fate) && file.distance != frame.distance) {
            // Any other mismatch lands here: for distance 300, a name below 284 or above 300.
            ++tally.misnamed;
            tally.problems.push_back(file.name + " holds the frame of distance " +
                                     std::to_string(frame.distance));
        }
    }
    // Catches frames that were lost as well as those merged into another file. The start-up frame
    // and those cut off by an unplug are exempt.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (mustBeSaved(sent[i].fate) && !found[i]) {
            tally.problems.push_back("frame " + std::to_string(i) + " (" +
                                     std::to_string(sent[i].bytes.size()) + " bytes, distance " +
                                     std::to_string(sent[i].distance) + ") was not saved");
        }
    }
    return tally;
}
