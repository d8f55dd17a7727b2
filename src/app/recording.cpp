#include "app/recording.h"

#include <iostream>

#include "link/Receiver.h"
#include "records/imageFolder.h"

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
        std::string problem = recording.frameLog->openCsv(settings.csvPath);
        if (!problem.empty()) {
            std::cerr << problem << std::endl;
            return std::nullopt;
        }
    }
    return recording;
}

void Recording::handTo(Receiver& receiver, FrameFeed* feed) {
    receiver.setImageFolder(std::move(imageFolder));
    receiver.imageCount = firstImage;
    if (feed != nullptr && !frameLog) {
        frameLog.emplace();
    }
    receiver.setFrameLog(frameLog ? &*frameLog : nullptr);
    receiver.setFrameFeed(feed);
}

void endRecording(const Settings& settings, const Recording& recording, Receiver& receiver) {
    receiver.endSaveFailures();
    if (settings.summary && recording.frameLog) {
        std::cerr << summaryText(recording.frameLog->tally()) << std::flush;
    }
}
