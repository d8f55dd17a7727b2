#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// What is recorded of one frame received: a row of the CSV file.
struct FrameRecord {
    std::chrono::system_clock::time_point time;      // when the frame was whole, for the calendar
    std::chrono::steady_clock::duration sinceStart;  // the same moment on a clock that never jumps
    long frame = 0;                                  // 0 for the first frame of the run, then 1, 2, ...
    int distance = 0;                                // millimetres, as in the saved file's name
    bool distanceFresh = false;                      // this frame's own trailer gave the distance
    std::string file;                                // the saved file's name; empty when not saved
    // The saved file's number, the N of its name: the first frame of a run is never saved and
    // numbering goes on after an earlier run's files, so N is not `frame`. Empty when not saved.
    std::optional<int> image;
};

// The CSV's first row, naming the columns, with its newline. A file begun before the image
// column came has no `image` column; rows appended to it keep to its columns.
std::string csvHeader(bool withImage = true);

// One CSV row with its newline: time in ISO 8601 UTC with milliseconds, seconds since start
// with milliseconds, frame, distance_mm, distance_fresh as 1 or 0, file, and image (empty when
// not saved) unless left out. No field needs quotes: file names are made of digits, '-', '_'
// and "mm.jpg".
std::string csvRow(const FrameRecord& record, bool withImage = true);

// The same fields as one JSON object on one line, without a newline, named as the CSV's
// columns: time and file as strings, seconds, frame and distance_mm as numbers, distance_fresh
// as true or false, image as a number or null.
std::string recordJson(const FrameRecord& record);

// The counts and distance range over a run, for the summary at its end.
struct FrameTally {
    long received = 0;
    long saved = 0;
    long dropped = 0;
    // Over the frames whose own trailer gave the distance; a held value would count twice.
    long distances = 0;
    int minimum = 0;
    int maximum = 0;
    long long sum = 0;

    void add(const FrameRecord& record);
};

// What outputs lost over a run: rows of the CSV file and lines of standard output that were
// dropped or never written because their reader did not keep up or had gone.
struct OutputLosses {
    std::uint64_t csvRows = 0;
    std::uint64_t outputLines = 0;
};

// Two lines, each with its newline: frames received, saved and dropped; distance minimum,
// maximum and mean. A third only when an output lost something.
std::string summaryText(const FrameTally& tally, const OutputLosses& losses = {});
