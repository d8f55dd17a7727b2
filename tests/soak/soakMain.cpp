// The hostile-stream soak: runs the real viewer with saving on against a pseudo-terminal head
// that, for the time given, sends frames in chunks of 1 byte and up, garbage between frames,
// corrupted frames, frames cut short, a start marker followed by megabytes with no end marker,
// and goes away and comes back several times; trailers of 2 to 20 records. Then every frame the
// stream carried whole must be saved byte-exact under its own distance, no saved file may be
// oversized, the viewer's peak memory must stay under a bound, and it must end with status 0.
//
//   soak --seconds N --folder DIR [--seed S] [--unplugs K] [--max-rss-mib M]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "hostileStream.h"
#include "pluggedHead.h"
#include "savedFrames.h"
#include "viewerProcess.h"

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Options {
    int seconds = 60;
    std::filesystem::path folder;
    unsigned seed = 1;
    int unplugs = -1;
    long maxRssMiB = 128;
};

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--seconds") options.seconds = std::atoi(value);
        else if (name == "--folder") options.folder = value;
        else if (name == "--seed") options.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
        else if (name == "--unplugs") options.unplugs = std::atoi(value);
        else if (name == "--max-rss-mib") options.maxRssMiB = std::atol(value);
        else {
            std::cerr << "soak: unknown option " << name << std::endl;
            std::exit(2);
        }
    }
    if (options.folder.empty() || options.seconds <= 0) {
        std::cerr << "soak: usage: soak --seconds N --folder DIR [--seed S] [--unplugs K] [--max-rss-mib M]"
                  << std::endl;
        std::exit(2);
    }
    if (options.unplugs < 0) {
        options.unplugs = std::max(3, options.seconds / 30);
    }
    return options;
}

class Soak {
public:
    Soak(const Options& options)
        : options_(options), stream_(options.seed), head_(options.folder / "ttyHEAD") {}

    int run();

private:
    void write(const Bytes& bytes, std::size_t maxChunk = 0);
    void send(SentFrame frame);
    void unplugAndReplug();
    void fail(const std::string& problem) { problems_.push_back(problem); }

    Options options_;
    HostileStream stream_;
    PluggedHead head_;
    std::unique_ptr<ViewerProcess> viewer_;
    std::vector<SentFrame> sent_;
    std::vector<std::string> problems_;
    int opened_ = 0;
    int endless_ = 0;
    long long written_ = 0;
};

// Writes in chunks of random size; now and then a short pause lets the viewer read a chunk of
// a few bytes on its own.
void Soak::write(const Bytes& bytes, std::size_t maxChunk) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t chunk = maxChunk != 0 ? 1 + stream_.random()() % maxChunk : stream_.chunkSize();
        chunk = std::min(chunk, bytes.size() - at);
        if (!head_.write(bytes.data() + at, chunk)) {
            throw std::runtime_error(std::string("write to the head's line failed: ") + std::strerror(errno));
        }
        at += chunk;
        if (stream_.random()() % 64 == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    written_ += static_cast<long long>(bytes.size());
}

// The frame in chunks, then its trailer of 2 to 20 records in chunks of its own, which the
// viewer must gather across its reads. Now and then the trailer comes only after a pause, as
// from a head that reads its distance sensor once the picture is out.
void Soak::send(SentFrame frame) {
    write(frame.bytes);
    if (stream_.random()() % 8 == 0) {
        std::this_thread::sleep_for(milliseconds(20 + stream_.random()() % 300));
    }
    Bytes trailer = HostileStream::trailer(frame.distance, stream_.recordCount());
    write(trailer, trailer.size());
    sent_.push_back(std::move(frame));
}

void Soak::unplugAndReplug() {
    if (!head_.drained(milliseconds(20000))) {
        fail("the viewer did not read the stream before an unplug");
    }
    // The first part of a frame, then the head goes away with it.
    SentFrame frame = stream_.intactFrame();
    frame.fate = Fate::inFlightAtUnplug;
    std::size_t part = 2 + stream_.random()() % (frame.bytes.size() - 4);
    write(Bytes(frame.bytes.begin(), frame.bytes.begin() + static_cast<long>(part)));
    sent_.push_back(std::move(frame));
    // Mostly at once, while the viewer is still reading what was written; now and then once it
    // has read it all and waits for more.
    unsigned settle = stream_.random()() % 4;
    if (settle == 3) {
        std::this_thread::sleep_for(milliseconds(20));
    } else if (settle > 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(stream_.random()() % 500));
    }
    head_.unplug();
    // The viewer's standard output is stalled on purpose; while the head is away it is emptied,
    // so that the viewer's "OPENED!" after the reopen gets through. That line comes after the
    // flush that follows the raw settings: a frame written before it could lose its start there,
    // which the viewer may do by design, while the line's settings alone come before the flush.
    viewer_->drainOutput();
    std::this_thread::sleep_for(milliseconds(300 + stream_.random()() % 1200));
    head_.plug();
    if (!viewer_->waitForOpened(milliseconds(15000))) {
        fail("the viewer did not open the head again after replug " + std::to_string(++opened_));
    }
}

int Soak::run() {
    head_.plug();
    viewer_ = std::make_unique<ViewerProcess>(MAIN_BINARY, head_.link(), options_.folder);
    if (!viewer_->waitForOpened(milliseconds(15000))) {
        std::cerr << "soak: the viewer did not open the head" << std::endl;
        return 1;
    }
    SentFrame first = stream_.intactFrame();
    first.fate = Fate::startUp;
    send(std::move(first));

    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(options_.seconds);
    const auto unplugEvery = (end - start) / (options_.unplugs + 1);
    const auto endlessEvery = std::max<Clock::duration>(std::chrono::seconds(10), (end - start) / 6);
    auto nextUnplug = start + unplugEvery;
    auto nextEndless = start + endlessEvery / 2;
    int unplugged = 0;

    while (Clock::now() < end) {
        if (unplugged < options_.unplugs && Clock::now() >= nextUnplug) {
            unplugAndReplug();
            ++unplugged;
            nextUnplug += unplugEvery;
            continue;
        }
        if (Clock::now() >= nextEndless) {
            write(stream_.endlessFrame(6u << 20), 65536);
            ++endless_;
            nextEndless += endlessEvery;
        }
        unsigned kind = stream_.random()() % 100;
        if (kind < 75) {
            send(stream_.intactFrame());
        } else if (kind < 85) {
            send(stream_.corruptedFrame());
        } else if (kind < 95) {
            bool holdsStart = false;
            write(stream_.garbage(holdsStart));
            SentFrame next = stream_.intactFrame();
            next.fate = holdsStart ? Fate::afterGarbage : Fate::saved;
            send(std::move(next));
        } else if (kind < 97) {
            send(stream_.tinyFrame());
            SentFrame next = stream_.intactFrame();
            next.fate = Fate::afterTiny;
            send(std::move(next));
        } else {
            write(stream_.truncatedFrame());
            write(HostileStream::trailer(1, stream_.recordCount()));
            SentFrame next = stream_.intactFrame();
            next.fate = Fate::afterTruncated;
            send(std::move(next));
        }
    }
    while (unplugged < options_.unplugs) {
        unplugAndReplug();
        ++unplugged;
    }
    if (!head_.drained(milliseconds(20000))) {
        fail("the viewer did not read the end of the stream");
    }
    // The last frame's trailer has been read; give the viewer the moment it needs to save it.
    std::this_thread::sleep_for(milliseconds(500));
    long peakKiB = 0;
    int status = viewer_->stop(milliseconds(10000), peakKiB);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    SoakTally tally = checkSavedFrames(sent_, options_.folder / "images");
    problems_.insert(problems_.end(), tally.problems.begin(), tally.problems.end());
    std::string err = viewer_->errText();
    auto occurrences = [&](const std::string& text) {
        int count = 0;
        for (auto at = err.find(text); at != std::string::npos; at = err.find(text, at + 1)) ++count;
        return count;
    };
    int drops = occurrences("Dropped frame: no end marker within 4194304 bytes");
    int restarts = occurrences("Dropped frame: a new start marker after ");
    int losses = occurrences("Lost CDC device (");
    if (drops != endless_) {
        fail("the viewer dropped " + std::to_string(drops) + " frames for " + std::to_string(endless_) +
             " without an end marker");
    }
    if (losses != options_.unplugs) {
        fail("the viewer lost the device " + std::to_string(losses) + " times for " +
             std::to_string(options_.unplugs) + " unplugs");
    }
    if (status != 0) {
        fail("the viewer ended with status " + std::to_string(status));
    }
    if (peakKiB > options_.maxRssMiB * 1024) {
        fail("the viewer's peak RSS " + std::to_string(peakKiB / 1024) + " MiB is over " +
             std::to_string(options_.maxRssMiB) + " MiB");
    }

    int toSave = 0;
    int saved = 0;
    for (const auto& [fate, count] : tally.sent) {
        if (mustBeSaved(fate)) {
            toSave += count;
            saved += tally.saved[fate];
        }
    }
    std::printf(
        "soak: %.0f s, seed %u, %lld bytes written, %d unplugs, %d frames of 6 MiB without end marker\n",
        seconds, options_.seed, written_, options_.unplugs, endless_);
    std::printf("frames sent: %zu; to be saved: %d (%d of them corrupted); saved byte-exact: %d; lost: %d\n",
                sent_.size(), toSave, tally.corruptedSent, saved, toSave - saved);
    std::printf("to be saved, by what came before them:\n");
    for (Fate fate : {Fate::saved, Fate::afterTruncated, Fate::afterGarbage, Fate::tiny, Fate::afterTiny}) {
        std::printf("  %-52s %5d sent, %5d saved\n", fateName(fate), tally.sent[fate], tally.saved[fate]);
    }
    std::printf("not saved by design:\n");
    for (Fate fate : {Fate::startUp, Fate::inFlightAtUnplug}) {
        std::printf("  %-52s %5d sent, %5d saved anyway, %5d found inside a merged file\n", fateName(fate),
                    tally.sent[fate], tally.saved[fate], tally.merged[fate]);
    }
    std::printf(
        "saved files: %d, of them %d no frame sent (garbage between FF D8 and FF D9); oversized: %d, "
        "misnamed: %d, out of order: %d\n",
        tally.savedFiles, tally.otherFiles, tally.oversized, tally.misnamed, tally.outOfOrder);
    std::printf("saved under an earlier frame's distance: %d\n", tally.previousName);
    std::printf(
        "viewer: dropped %d frames for no end marker and %d cut short by a new start marker, lost the "
        "device %d times, exit status %d\n",
        drops, restarts, losses, status);
    std::printf("viewer peak RSS: %.1f MiB (bound %ld MiB)\n", peakKiB / 1024.0, options_.maxRssMiB);
    for (std::size_t i = 0; i < problems_.size() && i < 20; ++i) {
        std::printf("problem: %s\n", problems_[i].c_str());
    }
    std::printf("soak: %s\n", problems_.empty() ? "passed" : "FAILED");
    return problems_.empty() ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    std::filesystem::create_directories(options.folder);
    try {
        Soak soak(options);
        return soak.run();
    } catch (const std::exception& error) {
        std::cerr << "soak: " << error.what() << std::endl;
        return 1;
    }
}
