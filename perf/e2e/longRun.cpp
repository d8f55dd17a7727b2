// The long run: the viewer's own Receiver and Displayer (dummy video driver, the render loop on
// the main thread, the worker receiving) on a pty that a writer thread fills with the built-in
// frames and their trailers as fast as the pty takes them. Every REPORT frames it prints the
// resident set, the open descriptors, the live textures in the slots and whether a decode
// stream is left open:
//   "long_run frames F rss_kb R fds D textures T open_streams S seconds E"
//
//   perf_long_run FRAMES [REPORT]
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include "display/Displayer.h"
#include "frames/testFrames.h"
#include "headsim/simulatedStream.h"
#include "link/Receiver.h"
#include "os/StopSignal.h"
#include "support/sdlRenderer.h"

namespace {

long rssKb() {
    FILE* in = std::fopen("/proc/self/status", "r");
    char line[256];
    long kb = 0;
    while (in != nullptr && std::fgets(line, sizeof line, in)) {
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    }
    if (in != nullptr) std::fclose(in);
    return kb;
}

long openFds() {
    long count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         it != std::filesystem::directory_iterator(); ++it) {
        ++count;
    }
    return count;
}

// Writes frames with trailers into the master until told to stop; a full pty blocks it.
void writeFrames(int master, const std::atomic<bool>& stop) {
    Bytes one = frameWithTrailer(t1, 250, 20);
    Bytes two = frameWithTrailer(t2, 251, 20);
    Bytes both = one;
    both.insert(both.end(), two.begin(), two.end());
    while (!stop) {
        std::size_t offset = 0;
        while (offset < both.size() && !stop) {
            ssize_t n = ::write(master, both.data() + offset, both.size() - offset);
            if (n > 0) offset += static_cast<std::size_t>(n);
            else std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    long frames = argc > 1 ? std::atol(argv[1]) : 100000;
    long report = argc > 2 ? std::atol(argv[2]) : 10000;

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    // Non-blocking, so that the writer sees the stop while the pty is full.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    std::string slave = ptsname(master);

    // The receiver's console lines (one per frame) are not what is measured here.
    std::ostringstream discarded;
    std::streambuf* console = std::cout.rdbuf(discarded.rdbuf());

    Displayer display;
    if (!openDummyDisplay(display)) return 1;
    Receiver* receiver = new Receiver(&display);
    StopSignal stop;
    receiver->setStopSignal(&stop);
    receiver->openStream(slave.c_str());
    receiver->initSerial();
    receiver->initTextures();

    std::atomic<bool> stopWriting{false};
    std::thread writer(writeFrames, master, std::cref(stopWriting));
    std::atomic<bool> quit{false};
    auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        for (long f = 1; f <= frames; ++f) {
            receiver->fillBuffer(false);
            receiver->bufferToDisplay(false);
            discarded.str({});
            if (f % report == 0 || f == 1) {
                int textures = 0;
                for (SDL_Texture* slot : display.textureSlots) textures += slot != nullptr;
                double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                std::fprintf(
                    stdout,
                    "long_run frames %ld rss_kb %ld fds %ld textures %d open_streams %d seconds %.1f\n", f,
                    rssKb(), openFds(), textures, display.frameStream != nullptr ? 1 : 0, seconds);
                std::fflush(stdout);
            }
        }
        quit = true;
    });
    display.windowLoop(&quit);
    worker.join();
    stopWriting = true;
    writer.join();
    std::cout.rdbuf(console);
    receiver->closeStream();
    delete receiver;
    display.windowDestroy();
    ::close(master);
    return 0;
}
