#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "frames/Bytes.h"

// A recording as the tools a user plays and takes apart such a file with (ffprobe, ffmpeg) see
// it, and the run's CSV file to hold it against.

// ffprobe's entries (such as "stream=codec_name"), one "key=value" a line.
std::string probed(const std::filesystem::path& file, const std::string& entries,
                   const std::string& streams = {});

// The frames of the video track, by ffmpeg -map 0:v -c copy -f image2 into `dir`, in order.
std::vector<Bytes> extractedFrames(const std::filesystem::path& file, const std::filesystem::path& dir);

// The video track's packet times in milliseconds, by ffprobe; with `quiet`, none for a file that
// ffprobe cannot read yet, instead of a failure.
std::vector<long long> videoMilliseconds(const std::filesystem::path& file, bool quiet = false);

struct Subtitle {
    long long milliseconds;  // its start
    std::string text;
};
// The subtitle track as SubRip, by ffmpeg -map 0:s.
std::vector<Subtitle> subtitlesOf(const std::filesystem::path& file);

// `count` JPEG frames of `size` (such as "320x240") by one of ffmpeg's sources (by default its
// test picture, each frame unlike the others), saved in `dir` as 01.jpg, 02.jpg, ...; gives
// their bytes in that order.
std::vector<Bytes> madeFrames(const std::filesystem::path& dir, int count, const std::string& size,
                              const std::string& source = "testsrc2");

struct CsvRow {
    long long milliseconds;  // the seconds column
    long frame;
    int distance;
    bool fresh;
    std::string file;
};
// The data rows of a run's CSV file.
std::vector<CsvRow> csvRows(const std::filesystem::path& file);
