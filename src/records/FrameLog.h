#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

#include "os/UniqueFd.h"
#include "records/frameRecord.h"

// What the viewer records of the frames it receives: with a CSV file, one row per frame, written
// through at once so that the file is whole while the viewer runs and after any end; and the
// tally for the summary. Used by the receiving thread alone (the main thread during start-up,
// the worker after it); main reads the tally once the worker has ended.
class FrameLog {
public:
    FrameLog();

    // Opens the CSV file for appending, creating it when missing; a new or empty file gets the
    // header row first. One line naming what failed otherwise, empty when it is open.
    std::string openCsv(const std::string& path);

    // A whole frame was received, with its distance and the name it was saved under (empty when
    // not saved). Gives the frame's record, the row written.
    FrameRecord frameReceived(int distance, bool distanceFresh, const std::string& savedFile);

    // A frame was given up before it was whole.
    void frameDropped() { ++tally_.dropped; }

    const FrameTally& tally() const { return tally_; }

private:
    bool writeRow(const std::string& row);

    std::chrono::steady_clock::time_point start_;
    FrameTally tally_;
    std::string csvPath_;
    UniqueFd csv_;      // empty without --csv, and once a write has failed
    off_t csvEnd_ = 0;  // where the last whole row ends
};
