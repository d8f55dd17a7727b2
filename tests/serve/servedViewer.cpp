#include "servedViewer.h"

#include <signal.h>

#include <unistd.h>

#include <unistd.h>
#include <cstdlib>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "expected.h"
#include "testStream.h"

using namespace std::chrono_literals;

ServedViewer::ServedViewer(std::vector<std::string> options, const std::string& address) {
    std::vector<std::string> args = {MAIN_BINARY, "-p", head_.slavePath(), "--serve", address};
    args.insert(args.end(), options.begin(), options.end());
    viewer_ = std::make_unique<Child>(args, folder_.path(), withoutDisplay);
    if (!viewer_->waitForOut("OPENED!\n", 10s)) return;
    std::smatch found;
    std::regex serving(R"(Serving on http://[^:]+:(\d+)/(\?token=([0-9a-f]+))?\n)");
    if (std::regex_search(viewer_->out(), found, serving)) {
        port_ = std::stoi(found[1]);
        token_ = found[3];
    }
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
    printed_ += " Distance: " + std::to_string(distance) + "  mm\n";
}

bool ServedViewer::send(const Bytes& frame, int distance) {
    sendNow(frame, distance);
    return viewer_->waitForOut(printed_, 10s);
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

std::vector<std::string> command(std::vector<std::string> args) {
    args[0] = program(args[0]);
    return args;
}

RunResult client(const std::vector<std::string>& args, std::chrono::seconds timeout) {
    return run(command(args), timeout);
}

std::string pythonClients() { return std::string(SERVE_TEST_DIR) + "/httpClients.py"; }

std::string headerValue(const std::string& headers, const std::string& name) {
    std::regex line("(^|\\n)" + name + ": *([^\\r\\n]*)", std::regex::icase);
    std::smatch found;
    return std::regex_search(headers, found, line) ? found[2].str() : std::string();
}
