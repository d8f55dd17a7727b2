#include "pluggedHead.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

PluggedHead::~PluggedHead() {
    if (plugged()) {
        unplug();
    }
}

void PluggedHead::plug() {
    pty_ = std::make_unique<Pty>();
    watch_.reset(::open(pty_->slavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!watch_) {
        throw std::runtime_error("open " + pty_->slavePath() + ": " + std::strerror(errno));
    }
    // The link appears whole, through a rename, so the viewer never opens a half-made one.
    std::filesystem::path fresh = link_;
    fresh += ".new";
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(pty_->slavePath(), fresh);
    std::filesystem::rename(fresh, link_);
}

void PluggedHead::unplug() {
    std::filesystem::remove(link_);
    watch_.reset();
    pty_->hangUp();
    pty_.reset();
}

bool PluggedHead::write(const unsigned char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(pty_->master(), bytes, size);
        if (written == -1) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool PluggedHead::drained(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int quietPolls = 0;
    // Bytes pass through the pty's own buffer before they can be read, so an empty input queue
    // counts only when it stays empty for a while.
    while (std::chrono::steady_clock::now() < deadline) {
        int waiting = 0;
        if (::ioctl(watch_.get(), FIONREAD, &waiting) != 0) {
            return false;
        }
        quietPolls = waiting == 0 ? quietPolls + 1 : 0;
        if (quietPolls >= 20) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
