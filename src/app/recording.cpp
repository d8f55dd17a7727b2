/*
 * Prepares the outputs of a run, attaches them to the receiver and closes them down at the end.
 * Whatever can fail is opened in startRecording, before the receiver is involved. handTo then
 * passes out plain pointers into the Recording, which must therefore not be moved or destroyed
 * while frames arrive.
 */
#include "app/recording.h"

#include <algorithm>
#include <climits>
#include <iostream>

#include "link/FrameFeed.h"
#include "link/Receiver.h"
#include "records/imageFolder.h"

std::optional<Recording> startRecording(const Settings& settings) {
    Recording recording{OutputFolder(settings.outputDir), 0, std::nullopt, std::nullopt};
    if (settings.saveImages) {
        if (std::string problem = recording.outputFolder.open(); !problem.empty()) {
            std::cerr << problem << std::endl;
            return std::nullopt;
        }
        recording.firstImage = nextImageNumber(recording.outputFolder.descriptor().fd);
    }
    if (settings.summary) {
        recording.tally.emplace();
    }
    if (!settings.csvPath.empty()) {
        recording.csvLog.emplace();
        std::string problem = recording.csvLog->openCsv(settings.csvPath, settings.serialPort);
        if (!problem.empty()) {
            std::cerr << problem << std::endl;
            return std::nullopt;
        }
    }
    return recording;
}

void Recording::handTo(Receiver& receiver, FrameFeed* feed) {
    receiver.setImageFolder(outputFolder.duplicate());
    // Past the last number nothing is saved; the receiver says so once, at the first frame.
    receiver.numbersUsedUp = firstImage > INT_MAX;
    // With a 32-bit int, a first number of 2147483648 is clamped to 2147483647 and sets the flag
    // above; 2147483647 itself gives the same count with the flag clear, so the flag alone tells
    // them apart.
    receiver.imageCount = static_cast<int>(std::min<long long>(firstImage, INT_MAX));
    if (csvLog) receiver.addFrameSink(&*csvLog);
    if (tally) receiver.addFrameSink(&*tally);
    if (feed != nullptr) receiver.addFrameSink(feed);
}

void endRecording(const Settings& settings, Recording& recording, Receiver& receiver,
                  std::chrono::steady_clock::time_point deadline, std::uint64_t outputLinesLost) {
    receiver.endRepeatedReports();
    if (recording.csvLog) {
        // Comes before rowsLost() is read below, so that rows given up at the deadline are counted
        // in the summary.
        recording.csvLog->finishCsv(deadline);
    }
    if (settings.summary && recording.tally) {
        OutputLosses losses{recording.csvLog ? recording.csvLog->rowsLost() : 0, outputLinesLost};
        std::cerr << summaryText(recording.tally->tally(), losses) << std::flush;
    }
}
