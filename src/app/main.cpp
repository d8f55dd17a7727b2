#include <SDL.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "app/commandLine.h"
#include "app/publishing.h"
#include "app/receiverLoop.h"
#include "app/recording.h"
#include "app/recordingFile.h"
#include "app/runMetrics.h"
#include "app/runSetUp.h"
#include "app/serving.h"
#include "app/supervision.h"
#include "app/windowStartUp.h"
#include "display/Displayer.h"
#include "display/displayLoss.h"
#include "display/window/WindowFeatures.h"
#include "frames/testFrames.h"
#include "link/FrameFeed.h"
#include "link/Receiver.h"
#include "os/ConsoleQueues.h"
#include "os/StopSignal.h"
#include "os/descriptorLimit.h"
#include "records/snapshot.h"

int main(int argc, char** argv) {
    CommandLine commandLine = parseCommandLine(argc, argv);
    if (!commandLine.settings) {
        return commandLine.status;
    }
    std::optional<Settings>& settings = commandLine.settings;
    // Ctrl-C, SIGTERM and SIGHUP end the run in every phase, the same way as closing the window:
    // taken here, before SDL or the worker can start a thread that would take them otherwise.
    // SDL's own handlers would only queue a quit event that start-up never polls.
    std::unique_ptr<StopSignal> stop = takeStopSignals();
    if (!stop) {
        return 1;
    }
    raiseDescriptorLimit();
    // Everything printed goes through queues from here on: a pipe or terminal that nobody reads
    // drops lines instead of holding up the head's reception or a stop. (The help and the usage
    // lines before this are a few kilobytes, which any pipe takes.)
    ConsoleQueues console;
    echoSettings(*settings);
    std::optional<Recording> recording = startRecording(*settings);
    if (!recording) {
        return 1;
    }

    Displayer displayer;
    // The one Receiver lives for the whole run and is never destroyed.
    // A close of the window is a request of the one stop, in start-up and after it.
    displayer.setStopSignal(stop.get());
    static Receiver* receiver = newReceiver(&displayer, *stop);
    // Where every frame goes after its publication, for the readers beside the receiver.
    FrameFeed feed;
    bool feedNeeded = Publishing::needsFeed(*settings) || !settings->serve.empty();
    recording->handTo(*receiver, feedNeeded ? &feed : nullptr);
    RecordingFile recordingFile;
    if (!recordingFile.start(*settings, *receiver)) {
        return 1;
    }
    Publishing publishing;
    // What /metrics tells beside the server's own counts.
    RunMetrics metrics(*receiver, publishing, recordingFile);
    if (!settings->serve.empty()) metrics.watch(feed);
    Serving serving;
    if (!serving.start(*settings, feed, receiver->linkStateForOverlay(), metrics.source())) {
        return 1;
    }
    // Before the head is opened: a broker that cannot be used ends the run here.
    std::string publishingProblem = publishing.start(*settings, *receiver, feed, *stop);
    if (!publishingProblem.empty()) {
        std::cerr << publishingProblem << std::endl;
        return 1;
    }

    // Snapshots go where -s saves: the output folder, else the working directory.
    SnapshotWriter snapshots(recording->outputFolder);
    WindowFeatures features(
        {settings->osd, settings->keepAspect, settings->fullscreen, settings->resizable},
        [&](std::vector<unsigned char> bytes, int distance) { snapshots.save(std::move(bytes), distance); },
        receiver->linkStateForOverlay());
    features.showLinkProblem(receiver->linkProblemForOverlay());
    // Under systemd: ready once the head is open and configured, and a watchdog on reception.
    Supervision supervision(*receiver);
    bool window = openWindow(displayer, !settings->noWindow);
    if (window) {
        features.start(displayer);
        stopOnDisplayLoss(displayer.window, *stop);
    }

    // Start-up on the main thread alone. A stop (Ctrl-C, SIGTERM, or the window closed) may come
    // at any step, while the device is missing or before its first frame; the run then ends
    // with status 0 too.
    if (window) {
        watchWindowWhileStarting(displayer, *stop, features.drawsOverlay());
    }
    receiver->openStream(settings->serialPort.c_str());
    // A file, a FIFO or /dev/zero would be read for ever as if a head sent it.
    if (receiver->pathIsNotSerialLine()) {
        stopWatchingWindow(*stop);
        return 1;
    }
    std::thread worker;
    // The line is open but not yet raw: the head's first bytes would meet a line that still
    // edits and echoes them. So the window's watch, which may draw the overlay, does not run
    // here; a stop signal that came meanwhile is seen by the first wait for the head.
    if (!stop->requested()) {
        receiver->initSerial();
        supervision.ready();
        receiver->initTextures();
        receiver->fillBuffer(false);
    }
    stopWatchingWindow(*stop);
    if (!stop->check()) {
        receiver->bufferToDisplay(false);
        worker = std::thread([&] {
            receiverLoop(&receiver, &quit, settings->printRaw, settings->saveImages);
            // SDL keeps the text of this thread's last error (a frame that did not decode) per
            // thread, and frees it by itself only in threads it started.
            SDL_TLSCleanup();
        });
    }

    if (window) {
        displayer.windowLoop(&quit);
        features.stop();
    } else {
        waitForStop(*stop);
    }

    // Wake the worker from its wait and wait for it: after this nothing uses the device, the
    // display or the receiver any more. Its reads never block (the line is non-blocking, and
    // each wait for bytes polls the stop too), so the join cannot hang on a silent head.
    stop->request();
    supervision.stopping();
    if (worker.joinable()) {
        worker.join();
    }
    feed.close();
    serving.stop();
    receiver->closeStream();
    // The outputs get a moment to take what is still queued; an output that is not read by
    // then is told and counted, and the run ends all the same.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    console.finishOutput(deadline);
    endRecording(*settings, *recording, *receiver, deadline, console.outputLost());
    recordingFile.end(deadline, settings->summary);
    publishing.end(settings->summary);
    const int status = displayLost() ? 1 : 0;
    console.finishErrors(deadline + std::chrono::milliseconds(200));
    return status;
}
