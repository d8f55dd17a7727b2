#include "Pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}
}  // namespace

Pty::Pty() : master_(posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (!master_) fail("posix_openpt");
    if (grantpt(master_.get()) != 0) fail("grantpt");
    if (unlockpt(master_.get()) != 0) fail("unlockpt");
    char name[128];
    if (ptsname_r(master_.get(), name, sizeof name) != 0) fail("ptsname_r");
    devicePath_ = name;
    // Others may have to reach it too: a viewer run as another user.
    std::filesystem::permissions(linkFolder_.path(), std::filesystem::perms(0755));
    slavePath_ = (linkFolder_.path() / "ttyHEAD").string();
    std::filesystem::create_symlink(devicePath_, slavePath_);
    // Raw from the start, so that bytes written before the reader configures the line are not
    // echoed or translated; the termios of a pty pair is the slave's, set through either side.
    termios raw{};
    if (tcgetattr(master_.get(), &raw) != 0) fail("tcgetattr");
    cfmakeraw(&raw);
    if (tcsetattr(master_.get(), TCSANOW, &raw) != 0) fail("tcsetattr");
}

Pty::~Pty() { hangUp(); }

void Pty::hangUp() {
    std::error_code ignored;
    std::filesystem::remove(slavePath_, ignored);
    master_.reset();
}

void Pty::write(const Bytes& bytes, std::size_t chunk, std::chrono::microseconds pause) {
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        std::size_t piece = std::min(chunk, bytes.size() - offset);
        ssize_t written = ::write(master_.get(), bytes.data() + offset, piece);
        if (written == -1) {
            if (errno == EINTR) continue;
            fail("write to pty master");
        }
        offset += static_cast<std::size_t>(written);
        if (pause.count() > 0 && offset < bytes.size()) {
            std::this_thread::sleep_for(pause);
        }
    }
}
