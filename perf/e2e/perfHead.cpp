// The head's stream for the end-to-end runs: a new pseudo-terminal (raw, so that any reader
// gets the bytes unchanged), frames from a folder each followed by its distance records,
// written as fast as the pty takes them or at a set rate, with the CLOCK_MONOTONIC time after
// the write of each frame's last trailer byte.
//
//   perf_head --frames DIR --count N [--fps F] [--chunk BYTES] [--pace BYTES_PER_MS] [--records N]
//              [--settle S] [--stamps FILE] [--watch PIDFILE] [--hold S] [--link PATH]
//
// With --pace, each frame goes out in writes of --chunk bytes at that many bytes a millisecond,
// as a real head's line delivers it, instead of as fast as the pty takes it, every write on one
// absolute schedule: "--chunk 64 --pace 1000" is a full-speed USB device, a 64-byte packet every
// 64 us.
// With --link, the reader is given PATH, a symbolic link to the pty that is removed before the
// pty closes: a reader that opens the line again then finds nothing, rather than a pty that
// another program has since been given under the same number.
// Prints "perf_head: streaming on PATH" (the link where there is one) and, once the reader has taken every
// byte, "perf_head: frames N bytes B seconds S" (from the first write to the drained queue). With --watch,
// the reader's process id is read from PIDFILE once the reader has opened the line, and its CPU time over the
// same span is printed too: "cpu main M other O" in seconds, its first thread apart from the others (in the
// viewer, the render loop and the worker), and its peak resident set ("peak_rss_kb K"). With --hold, the line
// stays open and silent for S seconds after the stream, as a head that has stopped sending; "perf_head:
// silent" is printed when that begins.
#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "headsim/frameSources.h"
#include "headsim/headLine.h"
#include "headsim/lineWriter.h"
#include "headsim/simulatedStream.h"
#include "os/StopSignal.h"
#include "pacedWriter.h"

namespace {

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

struct Options {
    std::string frames;
    long count = 300;
    double fps = 0;
    std::size_t chunk = 4096;
    int records = 20;  // distance records behind each frame
    double settle = 1.0;
    std::string stamps;
    std::string watch;
    double hold = 0;
    double pace = 0;
    std::string link;
};

// CPU seconds of the process's first thread and of all its other threads together.
struct CpuTimes {
    double main = 0;
    double other = 0;
};

double threadSeconds(const std::string& statPath) {
    FILE* in = std::fopen(statPath.c_str(), "r");
    if (in == nullptr) return 0;
    char text[1024];
    std::size_t n = std::fread(text, 1, sizeof text - 1, in);
    std::fclose(in);
    text[n] = 0;
    // Fields 14 and 15 (user and system ticks) follow the command name in parentheses.
    const char* at = std::strrchr(text, ')');
    if (at == nullptr) return 0;
    unsigned long long user = 0, system = 0;
    std::sscanf(at + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &system);
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

CpuTimes cpuOf(long pid) {
    CpuTimes times;
    std::string base = "/proc/" + std::to_string(pid) + "/task/";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(base, error)) {
        double seconds = threadSeconds(task.path().string() + "/stat");
        if (task.path().filename() == std::to_string(pid)) times.main += seconds;
        else times.other += seconds;
    }
    return times;
}

long peakRssKb(long pid) {
    FILE* in = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (in == nullptr) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, in)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1) break;
    }
    std::fclose(in);
    return kb;
}

long readPid(const std::string& file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        FILE* in = std::fopen(file.c_str(), "r");
        long pid = 0;
        if (in != nullptr) {
            int got = std::fscanf(in, "%ld", &pid);
            std::fclose(in);
            if (got == 1 && pid > 0) return pid;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        const char* value = argv[i + 1];
        if (name == "--frames") options.frames = value;
        else if (name == "--count") options.count = std::atol(value);
        else if (name == "--fps") options.fps = std::atof(value);
        else if (name == "--chunk") options.chunk = static_cast<std::size_t>(std::atol(value));
        else if (name == "--records") options.records = std::atoi(value);
        else if (name == "--settle") options.settle = std::atof(value);
        else if (name == "--stamps") options.stamps = value;
        else if (name == "--watch") options.watch = value;
        else if (name == "--hold") options.hold = std::atof(value);
        else if (name == "--pace") options.pace = std::atof(value);
        else if (name == "--link") options.link = value;
        else {
            std::cerr << "perf_head: unknown option " << name << std::endl;
            std::exit(2);
        }
    }
    if (options.frames.empty()) {
        std::cerr << "perf_head: --frames DIR is required" << std::endl;
        std::exit(2);
    }
    return options;
}

// ffmpeg, cat and dd take the line as they find it; the viewer sets its own settings again.
void makeRaw(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios tty{};
    tcgetattr(fd, &tty);
    cfmakeraw(&tty);
    tcsetattr(fd, TCSANOW, &tty);
    ::close(fd);
}

void sleepUntil(long long due) {
    for (long long now = monotonicNs(); now < due; now = monotonicNs()) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(due - now, 1'000'000LL)));
    }
}

// One frame and its trailer, at `pace` bytes a millisecond when pace is set.
HeadLine::Wait writeFrame(HeadLine& line, const Bytes& bytes, const Options& options) {
    if (options.pace > 0) return writePaced(line, bytes, options.chunk, options.pace);
    std::size_t offset = 0;
    return writeBytes(line, bytes, offset, options.chunk);
}

// The link the reader opens, removed when the head ends.
struct LineLink {
    std::string path;
    ~LineLink() {
        if (!path.empty()) ::unlink(path.c_str());
    }
};

}  // namespace

int main(int argc, char** argv) {
    Options options = parse(argc, argv);
    if (options.pace > 0) keepTimersExact();
    StopSignal stop;
    stop.takeSignals();
    std::vector<Bytes> frames = framesFromFolder(options.frames);
    std::vector<Bytes> stream;
    stream.reserve(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i)
        stream.push_back(frameWithTrailer(frames[i], 250, options.records));

    HeadLine line = HeadLine::newPty();
    line.stopOn(&stop);
    makeRaw(line.path());
    LineLink link;
    if (!options.link.empty()) {
        ::unlink(options.link.c_str());
        if (::symlink(line.path().c_str(), options.link.c_str()) != 0) {
            std::perror("perf_head: symlink");
            return 1;
        }
        link.path = options.link;
    }
    std::cout << "perf_head: streaming on " << (link.path.empty() ? line.path() : link.path) << std::endl;
    if (line.waitForReader() != HeadLine::Wait::ready) return 1;
    // The reader configures the line and gets ready before the first frame.
    std::this_thread::sleep_for(std::chrono::duration<double>(options.settle));

    long pid = options.watch.empty() ? 0 : readPid(options.watch);
    CpuTimes before = pid > 0 ? cpuOf(pid) : CpuTimes{};

    std::vector<long long> lastByteAt;
    lastByteAt.reserve(static_cast<std::size_t>(options.count));
    long long period = options.fps > 0 ? static_cast<long long>(1e9 / options.fps) : 0;
    long long start = monotonicNs();
    long long bytes = 0;
    for (long k = 0; k < options.count; ++k) {
        if (period > 0) {
            long long due = start + k * period;
            sleepUntil(due);
        }
        const Bytes& bytesOut = stream[static_cast<std::size_t>(k) % stream.size()];
        if (writeFrame(line, bytesOut, options) != HeadLine::Wait::ready) {
            std::cerr << "perf_head: the reader left after " << k << " frames" << std::endl;
            return 1;
        }
        lastByteAt.push_back(monotonicNs());
        bytes += static_cast<long long>(bytesOut.size());
    }
    line.drain();
    long long end = monotonicNs();
    std::cout << "perf_head: frames " << options.count << " bytes " << bytes << " seconds "
              << (end - start) / 1e9 << std::endl;
    if (pid > 0) {
        CpuTimes after = cpuOf(pid);
        std::cout << "perf_head: cpu main " << after.main - before.main << " other "
                  << after.other - before.other << " peak_rss_kb " << peakRssKb(pid) << std::endl;
    }
    if (!options.stamps.empty()) {
        FILE* out = std::fopen(options.stamps.c_str(), "w");
        for (long long at : lastByteAt) std::fprintf(out, "%lld\n", at);
        std::fclose(out);
    }
    if (options.hold > 0) {
        std::cout << "perf_head: silent" << std::endl;
        std::this_thread::sleep_for(std::chrono::duration<double>(options.hold));
    }
    // Closing the master throws away what the reader has not taken: there is nothing left.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!link.path.empty()) {
        ::unlink(link.path.c_str());
        link.path.clear();
    }
    return 0;
}
