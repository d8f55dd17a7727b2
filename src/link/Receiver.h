#pragma once

#include <termios.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/DropReport.h"
#include "link/FrameAssembler.h"
#include "link/FramePacing.h"
#include "link/FrameSinks.h"
#include "link/LinkProblem.h"
#include "link/Packet.h"
#include "link/TrailerMisses.h"
#include "link/linkState.h"
#include "link/receptionCounts.h"
#include "link/trailer.h"
#include "os/StopSignal.h"
#include "os/UniqueFd.h"
#include "records/ReceptionClock.h"
#include "records/SaveFailures.h"

class Displayer;

// The pause between two attempts to open the device.
inline constexpr long openRetryNanoseconds = 500'000'000L;

// The stream behind a frame's trailer window, handed to the next frame's search: the bytes read
// but not yet searched, and where they stand in the run of distance records behind the window.
struct StreamRest {
    std::vector<unsigned char> bytes;
    int runPhase = outsideRecords;
};

// The device link and frame reception: opens and configures the head's serial device, assembles
// each JPEG frame from the stream, reads its distance trailer, saves it on request and publishes
// it into three frame slots for the display.
//
// One thread at a time works on a Receiver: the main thread during start-up, the worker after.
class Receiver {
public:
    explicit Receiver(Displayer* displayer);
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // The serial device.
    void openStream(const char* path);
    int initSerial();
    int readCdcData(Packet* packet);
    void closeStream();

    // Frame assembly.
    int findStart(Packet* packet);
    int findEnd(Packet* packet);
    int fillBuffer(bool saveImages);

    // The distance trailer behind each frame.
    int getDistance();

    // Hand-over to the display: the start-up picture into every texture slot, then the newest
    // published frame, with the raw dump when printRaw is set.
    void initTextures();
    void bufferToDisplay(bool printRaw);

    // Bench operations, not used by the viewer's own run. printHex writes "0x" and the byte as two
    // lowercase hex digits, leaving standard output hexadecimal with fill '0'. findSequence is
    // the marker search for any pair, sharing markerPending with findStart and findEnd.
    // simulateRead fills the packet with the next 64 bytes of the endless simulated stream
    // t1, one zero byte, t2; it always gives 0.
    void printHex(unsigned char byte);
    int findSequence(Packet* packet, unsigned char first, unsigned char second);
    int simulateRead(Packet* packet);

    // Settings, given before the device is opened and frames are received, never changed
    // after. See the fields below for what each does.
    void setStopSignal(const StopSignal* stop) { stopSignal = stop; }
    // An output that every frame received is handed to, and every frame dropped told; see
    // FrameSink. Not owned.
    void addFrameSink(FrameSink* sink) { frameSinks.add(sink); }
    void setImageFolder(UniqueFd folder) { imageFolder = std::move(folder); }
    void setSimulatedStream(bool simulated, long framePauseNanoseconds = 0) {
        simulatedStream = simulated;
        simulatedFramePause = framePauseNanoseconds;
    }
    void setTrailerQuietMs(int milliseconds) { trailerQuietMs = milliseconds; }
    void setTrailerStartMs(int milliseconds) { trailerStartMs = milliseconds; }
    void setOpenRetryPause(long nanoseconds) { openRetryPause = nanoseconds; }
    // Called on the receiving thread with every new state of the link, for the broker and the
    // service manager; each must not wait for anything.
    void addLinkStateWatch(std::function<void(LinkState)> watch) {
        linkStateWatches.push_back(std::move(watch));
    }
    // Called at least every `interval` while frames are received or waited for, on the thread
    // that receives, for a supervisor's watchdog: a receiver that hangs stops calling it, and a
    // silent head does not. It must not wait for anything.
    void setAliveBeat(std::function<void()> beat, std::chrono::milliseconds interval) {
        aliveBeat = std::move(beat);
        aliveBeatMs = static_cast<int>(interval.count());
    }
    // What reception met so far, for /metrics; any thread may read it.
    const ReceptionCounts& receptionCounts() const { return counts; }

    // What the link is doing, for the window's overlay on the main thread.
    const std::atomic<LinkState>* linkStateForOverlay() const { return &linkState; }
    // Why the device does not open, for the same overlay; see LinkProblem.
    const LinkProblem* linkProblemForOverlay() const { return &linkProblem; }
    // The stop signal given, or nullptr.
    const StopSignal* givenStopSignal() const { return stopSignal; }
    // openStream refused the path: it opens as no terminal.
    bool pathIsNotSerialLine() const { return notSerialLine; }
    // The run ends: saving failures, missing trailers and dropped frames still repeating are
    // told with their count. After the receiving thread has ended.
    void endRepeatedReports() {
        saveFailures.end();
        trailerMisses.end();
        dropReport.end();
    }

    // Descriptor of the serial device: -1 until the first open attempt, then the result of the
    // last attempt. Written on the main thread at start-up and, when the head has gone away and
    // is reopened, by the thread that assembles frames; never by two threads at once.
    int fd = -1;
    // Line settings of the device, read and applied by initSerial.
    termios tty{};
    // Slot of the newest published frame. Written by the publication, read by the hand-over to
    // the display, both under frameMutex.
    int currentFrameIndex = 0;
    std::mutex frameMutex;
    // The frame the display starts with, before any frame has been received.
    std::vector<unsigned char> initialFrame;
    // The last three published frames; currentFrameIndex names the newest. Only the thread
    // that assembles frames writes and reads them.
    std::array<std::vector<unsigned char>, 3> frameSlots;
    // The display that frames are handed to; not owned.
    Displayer* displayer;
    // Millimetres, as the newest trailer gave them. A frame without a trailer of its own keeps
    // the value before it, so a saved name always carries a reading that came from the head.
    int distance = 0;
    // A marker may be split across two reads. 1 keeps the note that the bytes searched last
    // ended in a lone 0xFF, so that a marker's second byte at the start of the next read counts.
    int markerPending = 0;
    // Where simulateRead goes on in its endless cycle over the built-in frames; 0 to 1023.
    int simulatedPosition = 0;
    // Number of the next saved image. main sets it past the numbers already in the folder
    // before the worker starts; a name found taken anyway is skipped.
    int imageCount = 0;
    // The last number, INT_MAX, is taken (by a frame of this run or one in the folder): no more
    // frames are saved. Set by main before the worker starts, then receiving thread only.
    bool numbersUsedUp = false;

private:
    // The settings initSerial read before changing them, restored when the device is closed;
    // ttySaved while they are still to be restored.
    termios savedTty{};
    bool ttySaved = false;
    // Set by openStream when the path given opens as no terminal (a file, a FIFO, /dev/zero):
    // nothing was opened and start-up ends there.
    bool notSerialLine = false;
    // The pause between open attempts; tests that unplug the head thousands of times shorten it.
    long openRetryPause = openRetryNanoseconds;
    // What the link is doing. Written by the thread that opens and reads the device, read by
    // the window's overlay on the main thread; atomic.
    std::atomic<LinkState> linkState{LinkState::waitingForDevice};
    // Why the last attempt to open the device failed; written where linkState is.
    LinkProblem linkProblem;
    // Told each change of linkState; set before the device is opened. Receiving thread only.
    std::vector<std::function<void(LinkState)>> linkStateWatches;
    // See setAliveBeat; set before the device is opened, then called by the receiving thread.
    std::function<void()> aliveBeat;
    int aliveBeatMs = 0;
    void beatAlive() const {
        if (aliveBeat) aliveBeat();
    }
    // Written by the receiving thread alone (atomics: /metrics reads them from its own thread).
    ReceptionCounts counts;
    void setLinkState(LinkState state);
    // The stream that the last trailer window left: the next frame's search begins with it.
    // Written by fillBuffer (and getDistance) at the end of a frame, taken by the next
    // fillBuffer before it reads; emptied when the device is lost. Thread that assembles frames
    // only.
    StreamRest nextSearch;
    // How long the trailer window waits for its first byte (trailerStartMilliseconds), and then
    // how long the line may stay quiet inside the trailer (trailerQuietMilliseconds). Set only
    // before frames are received; tests shorten or lengthen them.
    int trailerStartMs = trailerStartMilliseconds;
    int trailerQuietMs = trailerQuietMilliseconds;
    // Set by a bench set-up before frames are received, never changed after: the stream reads
    // of frame assembly are served by simulateRead (whole 64-byte packets) instead of the
    // device, and getDistance reads no trailer, since the simulated stream carries none.
    bool simulatedStream = false;
    // The pause before each simulated frame, set with simulatedStream: the simulated stream has
    // a frame ready at every read, and unpaced it would come thousands of times a second.
    long simulatedFramePause = 0;
    // The size of the last frame assembled, what the next one is expected to come near; 0 before
    // the first. Receiving thread only.
    std::size_t lastFrameBytes = 0;
    // Frames saved in this run, for the window's overlay. Receiving thread only.
    int framesSaved = 0;
    // The folder frames are saved into, opened by main before the worker starts; empty for the
    // working directory. Only the receiving thread uses it after that.
    UniqueFd imageFolder;
    // Saving failures that repeat frame after frame, reported once. Receiving thread only; main
    // ends it after the worker has ended.
    SaveFailures saveFailures;
    // Frames behind which no trailer began, reported once per run of them. Receiving thread
    // only; main ends it after the worker has ended.
    TrailerMisses trailerMisses;
    // Tells of dropped frames, a few lines a second at most. Receiving thread only; main ends it
    // after the worker has ended.
    DropReport dropReport;
    // Where each frame goes after its publication (the CSV file, the summary's tally, the feed,
    // the recording), as main adds them before the device is opened. Receiving thread only; an
    // output shared with other threads guards itself.
    FrameSinks frameSinks;
    // Stamps the frames handed to frameSinks. Receiving thread only.
    ReceptionClock receptionClock;
    // The path given to openStream, kept so that a head that goes away can be opened again.
    std::string devicePath;
    // Ends every wait of the receiver once requested, so that the program can stop while the
    // head sends nothing or is missing. Set by main before the device is opened; without it
    // the waits are never cut short. The line is non-blocking and a read comes first, so a read
    // never waits: one that finds nothing queued gives way to a wait that polls this signal
    // beside the line, and a flood is cut short by a look at it every readsBetweenStopChecks
    // reads. Requested from any thread while the receiving thread waits; the StopSignal itself
    // is safe for that.
    const StopSignal* stopSignal = nullptr;

    enum class ReadResult { data, failed, deviceLost, stopped };

    bool waitForDevice();
    // Reads of the stream since the stop signal was last looked at; receiving thread only.
    int readsSinceStopCheck = 0;
    static constexpr int readsBetweenStopChecks = 16;
    bool stopping() const { return stopSignal != nullptr && stopSignal->requested(); }
    long tryReadPacketBytes(Packet& packet, std::size_t limit);
    // `arriving`, when given, is the frame being assembled: whenever the line has nothing more
    // for now, the display decodes what there is of it. `pacing`, given with it, may then let
    // the line fill for a while before the next read instead of waking for each packet.
    long readPacketBytes(Packet& packet, std::size_t limit = packetSize,
                         const std::vector<unsigned char>* arriving = nullptr, FramePacing* pacing = nullptr);
    ReadResult readStreamPacket(Packet& packet, std::size_t& length, std::size_t limit = packetSize,
                                const std::vector<unsigned char>* arriving = nullptr,
                                FramePacing* pacing = nullptr);
    void openUntilReady(bool refuseNonTerminal);
    // The head went away: closes the device with its line given back, pauses, opens it again
    // and configures it, and starts the frame search afresh, with `assembly` when a frame is
    // being assembled. The one way back to a head that was lost, from the frame assembly and
    // from the trailer read alike. False when a stop came first.
    bool reconnect(FrameAssembler* assembly = nullptr);
    void restoreLine();
    bool assembleFrame(FrameAssembler& assembler, std::vector<unsigned char> ahead);
    std::optional<TrailerReading> readTrailer(std::vector<unsigned char> behind, StreamRest& rest);
    TrailerReading finishReading(TrailerReading reading, const TrailerCollector& collector, bool lost,
                                 bool readsWhole) const;
    bool lineStillUp() const;
    void printDistance() const;
    std::string saveFrame(const std::vector<unsigned char>& frame);
    // Tells a failed save once per run of failures; gives the empty name.
    std::string saveFailed(SaveStep step, int error, const std::string& name);
    void publishFrame(const std::vector<unsigned char>& frame);
};
