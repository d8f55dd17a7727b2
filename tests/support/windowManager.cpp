#include "windowManager.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {
// The program's path on PATH, empty when it is not there: Child runs a path, not a name.
std::string onPath(const char* program) {
    const char* path = std::getenv("PATH");
    std::string folders = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::filesystem::path candidate =
            std::filesystem::path(folders.substr(start, end - start)) / program;
        if (access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        start = end + 1;
    }
    return {};
}

// Whether the program has ended, without reaping it: Child::wait still gives its status.
bool ended(const Child& program) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(program.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == program.pid();
}
}  // namespace

bool WindowManager::installed() {
    return !onPath("openbox").empty() && !onPath("wmctrl").empty() && !onPath("xdotool").empty();
}

// On a loaded machine openbox now and then ends at once with status 1, saying nothing; one
// started again comes up. A minute: a manager that is up answers at once, and a loaded machine
// can take many seconds to start one.
WindowManager::WindowManager()
    : openbox(std::make_unique<Child>(std::vector<std::string>{onPath("openbox")})) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (run({onPath("wmctrl"), "-m"}).status != 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("openbox did not come up: " + openbox->err());
        }
        if (ended(*openbox)) {
            openbox = std::make_unique<Child>(std::vector<std::string>{onPath("openbox")});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool pressKeys(const std::string& title, const std::string& keys) {
    // The anchors keep "Viewer" from matching "Viewer 2"; the title is read as a regular
    // expression. Activation is waited for, as the keys below go to whichever window has the
    // focus.
    RunResult focus =
        run({onPath("xdotool"), "search", "--sync", "--name", "^" + title + "$", "windowactivate", "--sync"});
    if (focus.status != 0) {
        return false;
    }
    return run({onPath("xdotool"), "key", "--delay", "100", keys}).status == 0;
}

bool windowShown(const std::string& title) {
    return run({onPath("xdotool"), "search", "--name", "^" + title + "$"}).status == 0;
}
