/*
 * Launches the viewer as a child process whose standard output and CSV file are pipes set to 4096
 * bytes, so its writes back up once the test stops reading. waitForOpened and drainOutput consume
 * the same read end, so text taken by one is gone for the other. stop reaps the process and clears
 * pid_, which leaves the destructor only the descriptors to close.
 */
#include "viewerProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

ViewerProcess::ViewerProcess(const std::string& binary, const std::filesystem::path& link,
                             const std::filesystem::path& folder)
    : errFile_(folder / "viewer.err") {
    std::filesystem::path images = folder / "images";
    std::filesystem::create_directories(images);
    int output[2];
    std::filesystem::path rows = folder / "rows.csv";
    if (::pipe2(output, O_CLOEXEC) != 0 || ::mkfifo(rows.c_str(), 0600) != 0) {
        throw std::runtime_error("the viewer's stalled outputs could not be made");
    }
    stalledOutput_ = output[0];
    // Opened before the fork so that the FIFO already has a reader and the viewer's own open for
    // writing need not wait for one. O_NONBLOCK lets this open return although no writer exists
    // yet.
    stalledRows_ = ::open(rows.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ::fcntl(output[1], F_SETPIPE_SZ, 4096);
    ::fcntl(stalledRows_, F_SETPIPE_SZ, 4096);
    pid_ = ::fork();
    if (pid_ == -1) {
        throw std::runtime_error("fork of the viewer failed");
    }
    if (pid_ == 0) {
        int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err == -1 || ::chdir(images.c_str()) != 0) {
            _exit(127);
        }
        ::dup2(output[1], 1);
        ::dup2(err, 2);
        // No display of any kind: the viewer runs without a window.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ::execl(binary.c_str(), binary.c_str(), "-p", link.c_str(), "-s", "--csv", rows.c_str(),
                static_cast<char*>(nullptr));
        _exit(127);
    }
    ::close(output[1]);
}

ViewerProcess::~ViewerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    ::close(stalledOutput_);
    ::close(stalledRows_);
}

bool ViewerProcess::waitForOpened(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Gathered across reads because the word can arrive split, say "OPEN" and then "ED!". It
    // starts empty on each call, so text read by an earlier call does not count.
    std::string out;
    while (out.find("OPENED!") == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        pollfd ready{stalledOutput_, POLLIN, 0};
        if (::poll(&ready, 1, 20) == 1) {
            char buffer[4096];
            ssize_t count = ::read(stalledOutput_, buffer, sizeof buffer);
            // Zero is end of file: no process holds the write end any more, so the word can no
            // longer come.
            if (count <= 0) {
                return false;
            }
            out.append(buffer, static_cast<std::size_t>(count));
        }
    }
    return true;
}

void ViewerProcess::drainOutput() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int quietPolls = 0;
    // Five empty polls of 20 ms in a row, about 100 ms of silence, end the loop. Data restarts the
    // count, and the deadline bounds a viewer that keeps writing.
    while (quietPolls < 5 && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{stalledOutput_, POLLIN, 0};
        if (::poll(&ready, 1, 20) == 1) {
            char buffer[4096];
            if (::read(stalledOutput_, buffer, sizeof buffer) <= 0) {
                return;
            }
            quietPolls = 0;
        } else {
            ++quietPolls;
        }
    }
}

int ViewerProcess::stop(std::chrono::milliseconds timeout, long& peakRssKiB) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
    // With WNOHANG the result is 0 while the viewer still runs; the call that reaps it also fills
    // usage.
    while ((ended = ::wait4(pid_, &status, WNOHANG, &usage)) == 0 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    int result = -1;
    if (ended == 0) {
        ::kill(pid_, SIGKILL);
        ::wait4(pid_, &status, 0, &usage);
    } else {
        result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Once reaped, the process number may be reused, and the destructor would otherwise send
    // SIGKILL to whatever holds it.
    pid_ = -1;
    peakRssKiB = usage.ru_maxrss;
    return result;
}

std::string ViewerProcess::errText() const { return contents(errFile_); }
