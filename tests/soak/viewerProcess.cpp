#include "viewerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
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
    : outFile_(folder / "viewer.out"), errFile_(folder / "viewer.err") {
    std::filesystem::path images = folder / "images";
    std::filesystem::create_directories(images);
    pid_ = ::fork();
    if (pid_ == -1) {
        throw std::runtime_error("fork of the viewer failed");
    }
    if (pid_ == 0) {
        int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out == -1 || err == -1 || ::chdir(images.c_str()) != 0) {
            _exit(127);
        }
        ::dup2(out, 1);
        ::dup2(err, 2);
        // No display of any kind: the viewer runs without a window.
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("SDL_VIDEODRIVER");
        ::execl(binary.c_str(), binary.c_str(), "-p", link.c_str(), "-s", static_cast<char*>(nullptr));
        _exit(127);
    }
}

ViewerProcess::~ViewerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

int ViewerProcess::countInOut(const std::string& text) const {
    std::string out = contents(outFile_);
    int count = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) {
        ++count;
    }
    return count;
}

bool ViewerProcess::waitForCount(const std::string& text, int count,
                                 std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (countInOut(text) < count) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int ViewerProcess::stop(std::chrono::milliseconds timeout, long& peakRssKiB) {
    ::kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    rusage usage{};
    pid_t ended = 0;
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
    pid_ = -1;
    peakRssKiB = usage.ru_maxrss;
    return result;
}

std::string ViewerProcess::errText() const { return contents(errFile_); }
