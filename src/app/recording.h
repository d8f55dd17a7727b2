#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "app/commandLine.h"
#include "records/FrameLog.h"
#include "records/RunTally.h"
#include "records/imageFolder.h"

class FrameFeed;
class Receiver;

// What saving (-s, --output-dir) and recording (--csv, --summary) need, made ready before the
// head is opened, so that a run that could not keep its records ends at once.
struct Recording {
    // Where -s and snapshots save; opened here with -s, by the first snapshot otherwise.
    OutputFolder outputFolder{""};
    long long firstImage = 0;        // past the numbers of the frames already saved in the folder
    std::optional<FrameLog> csvLog;  // only with --csv
    std::optional<RunTally> tally;   // only with --summary

    // Gives the receiver its own descriptor of the folder and the first number, and as its outputs
    // the CSV log, the tally and the feed, when there are. They stay here: they must outlive the
    // receiving thread, as the feed must.
    void handTo(Receiver& receiver, FrameFeed* feed = nullptr);
};

// Opens the output folder (with -s) and the CSV file (with --csv). On a failure writes its
// reason on standard error and gives nothing: the program then ends with status 1.
std::optional<Recording> startRecording(const Settings& settings);

// Once the receiving thread has ended: a run of saving failures still going is told, the CSV
// rows still queued are written until `deadline`, and the summary is written on standard error
// when it was asked for, with what the CSV file and standard output lost.
void endRecording(const Settings& settings, Recording& recording, Receiver& receiver,
                  std::chrono::steady_clock::time_point deadline, std::uint64_t outputLinesLost);
