/*
 * Judges saved files by their bytes rather than by their names: a file counts as a frame only when
 * its whole content equals a JPEG that was sent. checkSaved indexes the sent frames by content and
 * the CSV rows by file name, then passes each file with a fitting name to checkOne, which adds the
 * verdict to the tally. missing() and summary() only read that tally, so they are for use once
 * checkSaved has returned.
 */
#include "savedCheck.h"

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "expected.h"

namespace {
// The CSV's rows by file name: distance_mm and distance_fresh.
std::map<std::string, std::pair<int, int>> csvRows(const std::filesystem::path& csv) {
    // A name met twice keeps its last row. A CSV that cannot be opened gives an empty map, and
    // each exact file then counts as a mismatch.
    std::map<std::string, std::pair<int, int>> rows;
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);  // the header
    while (std::getline(in, line)) {
        const std::vector<std::string> fields = csvFields(line);
        if (fields.size() >= 6 && !fields[5].empty()) {
            rows[fields[5]] = {std::stoi(fields[3]), std::stoi(fields[4])};
        }
    }
    return rows;
}

void checkOne(SavedTally& tally, const std::filesystem::path& file, int distance,
              const std::map<Bytes, std::size_t>& byBytes, const std::vector<HeadFrame>& sent,
              const std::map<std::string, std::pair<int, int>>& rows) {
    std::string name = file.filename().string();
    auto found = byBytes.find(contentOf(file));
    if (found == byBytes.end()) {
        ++tally.holed;
        tally.problems.push_back(name + " is no frame the head sent");
        return;
    }
    if (sent[found->second].distance != distance) {
        ++tally.misattributed;
        tally.problems.push_back(name + " holds the frame of distance " +
                                 std::to_string(sent[found->second].distance));
        return;
    }
    ++tally.exact;
    tally.saved.insert(found->second);
    auto row = rows.find(name);
    // The 1 is distance_fresh: a file of 250 mm needs the row {250, 1}. With {250, 0} it is a
    // mismatch, yet stays counted as exact.
    if (row == rows.end() || row->second != std::make_pair(distance, 1)) {
        ++tally.csvMismatch;
        tally.problems.push_back(name + " has no CSV row with its distance, fresh");
    }
}
}  // namespace

std::vector<std::size_t> SavedTally::missing(std::size_t from, std::size_t to) const {
    std::vector<std::size_t> absent;
    for (std::size_t i = from; i < to; ++i) {
        if (!saved.count(i)) absent.push_back(i);
    }
    return absent;
}

std::string SavedTally::summary() const {
    std::ostringstream text;
    text << files << " files, " << exact << " saved exact, " << holed << " with a hole or mangled, "
         << misattributed << " misattributed, " << csvMismatch << " without their CSV row";
    for (const std::string& problem : problems) text << "\n  " << problem;
    return text.str();
}

SavedTally checkSaved(const std::vector<HeadFrame>& sent, const std::filesystem::path& images,
                      const std::filesystem::path& csv) {
    std::map<Bytes, std::size_t> byBytes;
    // Of two frames with equal bytes emplace keeps the first index, and missing() would report the
    // second, so the frames sent must differ.
    for (std::size_t i = 0; i < sent.size(); ++i) byBytes.emplace(sent[i].jpeg, i);
    auto rows = csvRows(csv);
    static const std::regex savedName(R"((\d+)_(\d+)_mm\.jpg)");
    SavedTally tally;
    for (const auto& entry : std::filesystem::directory_iterator(images)) {
        std::smatch parts;
        std::string name = entry.path().filename().string();
        // The whole name must match: 12_250_mm.jpg gives the distance 250.
        if (!std::regex_match(name, parts, savedName)) continue;
        ++tally.files;
        checkOne(tally, entry.path(), std::stoi(parts[2]), byBytes, sent, rows);
    }
    return tally;
}
