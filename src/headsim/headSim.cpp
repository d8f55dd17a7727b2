#include "headsim/headSim.h"

#include <chrono>
#include <optional>

#include "headsim/distanceSource.h"
#include "headsim/framePacer.h"
#include "headsim/frameSources.h"
#include "headsim/headLine.h"
#include "headsim/lineWriter.h"
#include "headsim/stableLink.h"
#include "os/StopSignal.h"

#if VIEWER_RECORD
#include "record/MatroskaReader.h"
#endif

namespace {
using Wait = HeadLine::Wait;

Wait awaitReader(HeadLine& line, std::ostream& out) {
    Wait wait = line.waitForReader();
    if (wait == Wait::ready && line.isPty()) out << "headsim: reader opened the line" << std::endl;
    return wait;
}

// A reader that left gets nothing of the frame it was in: what it did not take is thrown away
// and the stream goes on with the next frame once a reader is back.
Wait resumeAfterReaderLeft(HeadLine& line, std::ostream& out, bool discard) {
    out << "headsim: reader closed the line; waiting for it to reopen" << std::endl;
    if (discard && line.discardUnread() == Wait::stopped) return Wait::stopped;
    return awaitReader(line, out);
}

// One frame and its trailer. With a trailer delay the trailer follows the frame after that pause,
// as from a head that reads its distance sensor once the picture is out.
Wait sendFrame(HeadLine& line, const Bytes& frame, int distance, int records, const HeadOptions& options,
               const StopSignal& stop) {
    std::vector<Bytes> parts;
    if (options.trailerDelayMs == 0) {
        parts.push_back(frameWithTrailer(frame, distance, records));
    } else {
        parts = {frame, distanceRecords(distance, records)};
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0 && !pauseUnlessStopped(options.trailerDelayMs * 1'000'000L, &stop)) return Wait::stopped;
        std::size_t offset = 0;
        Wait wait = writeBytes(line, parts[i], offset, options.chunk);
        if (wait != Wait::ready) return wait;
    }
    return Wait::ready;
}

Wait streamFrames(HeadLine& line, const std::vector<Bytes>& frames, const HeadOptions& options,
                  std::ostream& out, const StopSignal& stop, long& sent) {
    DistanceSource distances =
        options.ramp ? DistanceSource(*options.ramp) : DistanceSource(options.distance);
    if (awaitReader(line, out) == Wait::stopped) return Wait::stopped;
    FramePacer pacer(options.fps, &stop);
    for (std::size_t index = 0; options.count == 0 || sent < options.count; ++index) {
        if (!pacer.waitForNextFrame()) return Wait::stopped;
        Wait wait =
            sendFrame(line, frames[index % frames.size()], distances.next(), options.records, options, stop);
        if (wait == Wait::stopped) return wait;
        if (wait == Wait::noReader) {
            if (resumeAfterReaderLeft(line, out, true) == Wait::stopped) return Wait::stopped;
            continue;
        }
        ++sent;
    }
    return Wait::ready;
}

#if VIEWER_RECORD
// A recording goes out frame by frame at the times its frames were received, or at --fps when
// given. A frame that had kept the last distance goes out without distance records, so that
// the viewer keeps it again. A reader that leaves and comes back gets the frames from the next
// one on, at their pace from then.
Wait replayRecording(HeadLine& line, MatroskaReader& recording, const HeadOptions& options, std::ostream& out,
                     const StopSignal& stop, long& sent) {
    using Clock = std::chrono::steady_clock;
    if (awaitReader(line, out) == Wait::stopped) return Wait::stopped;
    FramePacer pacer(options.fps, &stop);
    std::optional<RecordedFrame> frame = recording.next();
    Clock::time_point start = Clock::now() - std::chrono::milliseconds(frame ? frame->milliseconds : 0);
    for (; frame && (options.count == 0 || sent < options.count); frame = recording.next()) {
        auto due = start + std::chrono::milliseconds(frame->milliseconds);
        long wait = std::chrono::duration_cast<std::chrono::nanoseconds>(due - Clock::now()).count();
        bool go = options.fpsGiven ? pacer.waitForNextFrame() : wait <= 0 || pauseUnlessStopped(wait, &stop);
        if (!go) return Wait::stopped;
        int records = frame->distanceFresh ? options.records : 0;
        Wait sending = sendFrame(line, *frame->jpeg, frame->distance, records, options, stop);
        if (sending == Wait::stopped) return sending;
        if (sending == Wait::noReader) {
            if (resumeAfterReaderLeft(line, out, true) == Wait::stopped) return Wait::stopped;
            start = Clock::now() - std::chrono::milliseconds(frame->milliseconds);
            continue;
        }
        ++sent;
    }
    return Wait::ready;
}
#endif

// A capture goes out as it is, once: a reader that leaves and comes back gets the rest of it
// from where the line stopped taking it.
Wait replayCapture(HeadLine& line, const Bytes& capture, std::size_t chunk, std::ostream& out) {
    if (awaitReader(line, out) == Wait::stopped) return Wait::stopped;
    std::size_t offset = 0;
    for (;;) {
        Wait wait = writeBytes(line, capture, offset, chunk);
        if (wait != Wait::noReader) return wait;
        if (resumeAfterReaderLeft(line, out, false) == Wait::stopped) return Wait::stopped;
    }
}

// Closing the master throws away what the reader has not read yet, so the head first waits
// for the reader to take everything, then keeps the line open a little longer.
void finish(HeadLine& line, double lingerSeconds, const StopSignal& stop) {
    if (line.drain() == Wait::stopped) return;
    auto linger =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(lingerSeconds));
    pauseUnlessStopped(static_cast<long>(linger.count()), &stop);
}
}  // namespace

int runHead(const HeadOptions& options, std::ostream& out, const StopSignal& stop) {
    // The frames are read before the line exists, so that a bad folder or file ends the run
    // before a viewer has been pointed at a line that will never carry anything.
    std::optional<Bytes> capture;
    std::vector<Bytes> frames;
#if VIEWER_RECORD
    std::optional<MatroskaReader> recording;
    if (!options.replay.empty()) recording.emplace(options.replay);
#endif
    if (!options.capture.empty()) {
        capture = readWholeFile(options.capture);
    } else if (options.replay.empty()) {
        frames = options.framesDir.empty() ? builtInFrames() : framesFromFolder(options.framesDir);
    }
    HeadLine line = options.device.empty() ? HeadLine::newPty() : HeadLine::existingDevice(options.device);
    line.stopOn(&stop);
    std::optional<StableLink> link;
    if (!options.link.empty()) link.emplace(options.link, line.path());
    out << "headsim: streaming on " << line.path() << (link ? " via " + link->path() : "") << std::endl;

    long sent = 0;
    Wait end = Wait::ready;
#if VIEWER_RECORD
    if (recording) end = replayRecording(line, *recording, options, out, stop, sent);
#endif
    if (options.replay.empty()) {
        end = capture ? replayCapture(line, *capture, options.chunk, out)
                      : streamFrames(line, frames, options, out, stop, sent);
    }
    if (end == Wait::ready) {
        finish(line, options.lingerSeconds, stop);
        if (capture) {
            out << "headsim: replayed " << capture->size() << " bytes" << std::endl;
        } else {
            out << "headsim: sent " << sent << " frames" << std::endl;
        }
    }
    return 0;
}
