#include "app/recording.h"

#include <algorithm>
#include <climits>
#include <iostream>

#include "link/Receiver.h"
#include "records/imageFolder.h"

std::optional<Recording> startRecording(const Settings& settings) {
    Recording recording{OutputFolder(settings.outputDir), 0, std::nullopt};
    if (settings.saveImages) {
        if (std::string problem = recording.outputFolder.open(); !problem.empty()) {
            std::cerr << problem << std::endl;
            return std::nullopt;
        }
        recording.firstImage = nextImageNumber(recording.outputFolder.descriptor().fd);
    }
    if (!settings.csvPath.empty() || settings.summary) {
        recording.frameLog.emplace();
    }
    if (!settings.csvPath.empty()) {
        std::string problem = recording.frameLog->openCsv(settings.csvPath, settings.serialPort);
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
    receiver.imageCount = static_cast<int>(std::min<long long>(firstImage, INT_MAX));
    if (feed != nullptr && !frameLog) {
        frameLog.emplace();
    }
    receiver.setFrameLog(frameLog ? &*frameLog : nullptr);
    receiver.setFrameFeed(feed);
}

void endRecording(const Settings& settings, Recording& recording, Receiver& receiver,
                  std::chrono::steady_clock::time_point deadline, std::uint64_t outputLinesLost) {
    receiver.endRepeatedReports();
    if (!recording.frameLog) {
        return;
    }
    recording.frameLog->finishCsv(deadline);
    if (settings.summary) {
        OutputLosses losses{recording.frameLog->rowsLost(), outputLinesLost};
        std::cerr << summaryText(recording.frameLog->tally(), losses) << std::flush;
    }
}
