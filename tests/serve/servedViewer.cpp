/*
 * Starts the viewer as a child process on a pty, learns its port and token by parsing what it
 * prints, and offers helpers for running HTTP clients against it. The constructor blocks until the
 * viewer has opened the pty, so ready() should be checked before url() or a send. Sending writes
 * to the pty and matches the child's output against an accumulated text. The client helpers share
 * one PATH lookup, which also resolves a launcher.
 */
#include "servedViewer.h"

#include <signal.h>

#include <unistd.h>

#include <unistd.h>
#include <cstdlib>

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "expected.h"
#include "testStream.h"

using namespace std::chrono_literals;

ServedViewer::ServedViewer(std::vector<std::string> options, const std::string& address,
                           std::vector<std::string> launcher) {
    // command() reads the first word, so an empty launcher must not reach it.
    std::vector<std::string> args = launcher.empty() ? launcher : command(launcher);
    args.insert(args.end(), {MAIN_BINARY, "-p", head_.slavePath(), "--serve", address});
    args.insert(args.end(), options.begin(), options.end());
    viewer_ = std::make_unique<Child>(args, folder_.path(), withoutDisplay);
    // An early return leaves port_ at 0, which ready() reports as false.
    if (!viewer_->waitForOut("OPENED!\n", 60s)) return;
    // "Serving on http://HOST:PORT/" with "?token=TOKEN" when the viewer made one, and
    // " (also on HOST, ...)" when the machine has more than one address.
    const std::string& out = viewer_->out();
    std::size_t line = out.find("Serving on http://");
    if (line == std::string::npos) return;
    std::size_t end = out.find('\n', line);
    std::string served = out.substr(line, end - line);
    std::size_t slash = served.find('/', served.find("//") + 2);
    std::size_t colon = served.rfind(':', slash);
    port_ = std::stoi(served.substr(colon + 1, slash - colon - 1));
    std::size_t token = served.find("?token=");
    // 7 is the length of "?token=". With no space after the token, the count is huge and substr
    // stops at the end of the line.
    if (token != std::string::npos) token_ = served.substr(token + 7, served.find(' ', token) - token - 7);
}

ServedViewer::~ServedViewer() {
    viewer_->signal(SIGTERM);
    viewer_->wait(10s);
}

std::string ServedViewer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void ServedViewer::sendNow(const Bytes& frame, int distance) {
    head_.write(concat({frame, trailer(distance)}));
    // The text grows with every frame, so send() also waits for frames queued by sendNow(), and
    // two frames at the same distance need two lines.
    printed_ += " Distance: " + std::to_string(distance) + "  mm\n";
}

bool ServedViewer::send(const Bytes& frame, int distance) {
    sendNow(frame, distance);
    return viewer_->waitForOut(printed_, 60s);
}

std::string program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::filesystem::path candidate = std::filesystem::path(folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return name;
}

Bytes colourJpeg(int width, int height, int red, int green, int blue) {
    RunResult made = client(
        {"convert", "-size", std::to_string(width) + "x" + std::to_string(height),
         "xc:rgb(" + std::to_string(red) + "," + std::to_string(green) + "," + std::to_string(blue) + ")",
         "-strip", "-quality", "95", "jpg:-"});
    return Bytes(made.out.begin(), made.out.end());
}

std::vector<std::string> command(std::vector<std::string> args) {
    args[0] = program(args[0]);
    return args;
}

RunResult client(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    return run(command(args), timeout);
}

std::string pythonClients() { return std::string(SERVE_TEST_DIR) + "/httpClients.py"; }

std::string headerValue(const std::string& headers, const std::string& name) {
    auto lower = [](std::string text) {
        // tolower is undefined for negative values, which a plain char may hold.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::istringstream lines(headers);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::size_t colon = line.find(':');
        // A status line such as "HTTP/1.1 200 OK" has no colon and is skipped.
        if (colon == std::string::npos || lower(line.substr(0, colon)) != lower(name)) continue;
        std::size_t value = line.find_first_not_of(' ', colon + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return {};
}
