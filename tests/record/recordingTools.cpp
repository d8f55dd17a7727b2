/*
 * Runs ffprobe and ffmpeg as child processes and turns what they print, or the numbered files they
 * write, into values that tests can compare. The tool calls share one checked runner, which marks
 * the test failed but still returns the output, so a caller goes on and may give back a short or
 * empty result. Packet times, subtitle starts and the CSV file's seconds all become whole
 * milliseconds, which lets them be held against each other.
 */
#include "recordingTools.h"

#include <cmath>
#include <sstream>

#include "Child.h"
#include "expected.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
// A tool's standard output; a failure fails the test, unless `quiet`, which gives nothing for it.
std::string checkedOutput(const std::vector<std::string>& args, bool quiet = false) {
    RunResult result = run(args, 60s);
    if (quiet) return result.status == 0 ? result.out : std::string();
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. The
    // message reads args[1], so a command needs at least one argument.
    EXPECT_EQ(result.status, 0) << args[0] << " " << args[1] << ": " << result.err;
    return result.out;
}

// Rounded, not truncated: "1.001" times 1000 is 1000.9999999999999 in a double and would become
// 1000. Text without a number, such as "N/A", makes std::stod throw.
long long millisecondsOf(const std::string& seconds) { return std::llround(std::stod(seconds) * 1000); }
}  // namespace

std::string probed(const fs::path& file, const std::string& entries, const std::string& streams) {
    std::vector<std::string> args{FFPROBE_BINARY, "-v", "error"};
    if (!streams.empty()) args.insert(args.end(), {"-select_streams", streams});
    args.insert(args.end(), {"-show_entries", entries, "-of", "default=noprint_wrappers=1", file.string()});
    return checkedOutput(args);
}

std::vector<Bytes> extractedFrames(const fs::path& file, const fs::path& dir) {
    fs::create_directories(dir);
    // Copying the stream keeps each packet's bytes; encoding again would make a comparison with
    // the sent frames meaningless.
    checkedOutput({FFMPEG_BINARY, "-v", "error", "-i", file.string(), "-map", "0:v", "-c", "copy", "-f",
                   "image2", (dir / "%d.jpg").string()});
    std::vector<Bytes> frames;
    // Numbering starts at 1 and the first missing number ends the list, so leftover files in `dir`
    // could be counted as frames.
    for (int i = 1; fs::exists(dir / (std::to_string(i) + ".jpg")); ++i) {
        frames.push_back(contentOf(dir / (std::to_string(i) + ".jpg")));
    }
    return frames;
}

std::vector<long long> videoMilliseconds(const fs::path& file, bool quiet) {
    // A quiet failure arrives as empty text, hence no lines and no times, which lets a test poll a
    // file still being written.
    std::istringstream lines(
        checkedOutput({FFPROBE_BINARY, "-v", "error", "-select_streams", "v", "-show_entries",
                       "packet=pts_time", "-of", "csv=p=0", file.string()},
                      quiet));
    std::vector<long long> times;
    for (std::string line; std::getline(lines, line);) times.push_back(millisecondsOf(line));
    return times;
}

std::vector<Subtitle> subtitlesOf(const fs::path& file) {
    std::istringstream srt(checkedOutput({FFMPEG_BINARY, "-v", "error", "-copyts", "-i", file.string(),
                                          "-map", "0:s", "-c:s", "copy", "-f", "srt", "-"}));
    // Blocks of a number, "HH:MM:SS,mmm --> HH:MM:SS,mmm", the text, an empty line.
    std::vector<Subtitle> subtitles;
    // The text is taken as one line; a second line would put the following blocks out of step. The
    // empty line is read between rounds, so a last block without one still counts.
    for (std::string number, times, text, gap;
         std::getline(srt, number) && std::getline(srt, times) && std::getline(srt, text);
         std::getline(srt, gap)) {
        int h = 0, m = 0, s = 0, ms = 0;
        std::sscanf(times.c_str(), "%d:%d:%d,%d", &h, &m, &s, &ms);
        // "00:01:02,345" gives ((0 * 60 + 1) * 60 + 2) * 1000 + 345 = 62345.
        subtitles.push_back({((h * 60LL + m) * 60 + s) * 1000 + ms, text});
    }
    return subtitles;
}

std::vector<Bytes> madeFrames(const fs::path& dir, int count, const std::string& size,
                              const std::string& source) {
    fs::create_directories(dir);
    // The first option of a source follows "=", later ones ":". So "testsrc2" becomes
    // "testsrc2=size=320x240:rate=5", and "color=c=0x204060" becomes
    // "color=c=0x204060:size=640x480:rate=5".
    checkedOutput({FFMPEG_BINARY, "-v", "error", "-f", "lavfi", "-i",
                   source + (source.find('=') == std::string::npos ? "=" : ":") + "size=" + size + ":rate=5",
                   "-frames:v", std::to_string(count), "-q:v", "2", (dir / "%02d.jpg").string()});
    std::vector<Bytes> frames;
    for (int i = 1; i <= count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%02d.jpg", i);
        frames.push_back(contentOf(dir / name));
    }
    return frames;
}

std::vector<CsvRow> csvRows(const fs::path& file) {
    std::vector<CsvRow> rows;
    std::vector<std::string> lines = linesOf(file);
    // Starts at 1 to pass over the header line.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = csvFields(lines[i]);
        // A line with fewer than five fields, such as a row only partly written, is skipped; the
        // file name is an optional sixth.
        if (fields.size() < 5) continue;
        rows.push_back({millisecondsOf(fields[1]), std::stol(fields[2]), std::stoi(fields[3]),
                        fields[4] == "1", fields.size() > 5 ? fields[5] : std::string()});
    }
    return rows;
}
