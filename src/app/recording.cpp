#include "app/recording.h"

#include <iostream>

#include "link/Receiver.h"
#include "link/imageFolder.h"

std::optional<Recording> startRecording(const Settings& settings) {
    Recording recording;
    if (settings.saveImages) {
        if (!settings.outputDir.empty()) {
            std::string problem = openImageFolder(settings.outputDir, recording.imageFolder);
            if (!problem.empty()) {
                std::cerr << problem << std::endl;
                return std::nullopt;
            }
        }
        recording.firstImage = nextImageNumber(folderFd(recording.imageFolder));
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

void Recording::handTo(Receiver& receiver) {
    receiver.setImageFolder(std::move(imageFolder));
    receiver.imageCount = firstImage;
    receiver.setFrameLog(frameLog ? &*frameLog : nullptr);
}

void endRecording(const Settings& settings, Recording& recording, Receiver& receiver,
                  std::chrono::steady_clock::time_point deadline, std::uint64_t outputLinesLost) {
    receiver.endSaveFailures();
    receiver.endDropReport();
    if (!recording.frameLog) {
        return;
    }
    recording.frameLog->finishCsv(deadline);
    if (settings.summary) {
        OutputLosses losses{recording.frameLog->rowsLost(), outputLinesLost};
        std::cerr << summaryText(recording.frameLog->tally(), losses) << std::flush;
    }
}
