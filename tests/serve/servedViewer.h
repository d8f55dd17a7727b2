#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Child.h"
#include "Pty.h"
#include "TempDir.h"
#include "frames/Bytes.h"

// The real viewer, without a display, serving over HTTP on a free port of 127.0.0.1 (or the
// address given), fed by a pty head. Frames are sent one at a time, each once the viewer has
// printed the one before.
class ServedViewer {
public:
    // `launcher`: a program that runs the viewer in its place (prlimit with its options).
    explicit ServedViewer(std::vector<std::string> options = {}, const std::string& address = "127.0.0.1:0",
                          std::vector<std::string> launcher = {});
    ~ServedViewer();

    // Whether the viewer said where it serves and opened the head; its output otherwise.
    bool ready() const { return port_ > 0; }
    std::string output() const { return viewer_->out() + viewer_->err(); }
    int port() const { return port_; }
    // The token the viewer made and printed, empty when it made none.
    const std::string& printedToken() const { return token_; }
    std::string url(const std::string& path) const;

    // The head sends a frame with its trailer; true once the viewer has printed its distance.
    bool send(const Bytes& frame, int distance);
    // The head sends a frame without waiting for the viewer.
    void sendNow(const Bytes& frame, int distance);

    Child& process() { return *viewer_; }
    const std::filesystem::path& folder() const { return folder_.path(); }

private:
    Pty head_;
    TempDir folder_;
    std::unique_ptr<Child> viewer_;
    int port_ = 0;
    std::string token_;
    std::string printed_;  // the distance lines the viewer is expected to have printed so far
};

// A baseline JPEG of one solid colour, made by ImageMagick: a frame that browsers and ffmpeg
// decode, told apart from others by its colour.
Bytes colourJpeg(int width, int height, int red, int green, int blue);

// The full path of a program found on PATH (curl, ffmpeg, python3, chromium); the name itself
// when it is not found, which then fails to start.
std::string program(const std::string& name);

// A command line whose first word is looked up on PATH.
std::vector<std::string> command(std::vector<std::string> args);

// A client run to its end, as a user would run it: status and standard output.
RunResult client(const std::vector<std::string>& args,
                 std::chrono::seconds timeout = std::chrono::seconds(30));

// The path of the Python clients (httpClients.py).
std::string pythonClients();

// The value of a header in a block of "Name: value" lines; empty when absent.
std::string headerValue(const std::string& headers, const std::string& name);
